// SPDX-License-Identifier: GPL-3.0-or-later
// The commands about ports and the controller itself: ports, find, read, set, write,
// calibrate, help.
#include "commandlines.h"
#include "controllerfinder.h"
#include "controllersteps.h"
#include "parameterhelp.h"
#include "portdiagnosis.h"
#include "portlist.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

using namespace Protocol;
using Kind = Failure::Kind;

namespace {

// Both numbers come out as four hex digits padded with zeros: vendor 0x403 and product 0x6001 give
// "0403:6001". The dash fills the column of the tab-separated listing; portJson() tests hasUsbIds
// itself and gives null instead.
QString usbIds(const PortDescription &port)
{
    if (!port.hasUsbIds)
        return QStringLiteral("-");
    return QStringLiteral("%1:%2")
        .arg(port.vendorId, 4, 16, QLatin1Char('0'))
        .arg(port.productId, 4, 16, QLatin1Char('0'));
}

// What does not apply is null and not an empty string: usbIds without USB numbers, accessProblem
// on a port that may be opened. heldBy stays an array, empty when `holders` is.
QJsonObject portJson(const PortDescription &port, const QList<PortDiagnosis::Holder> &holders)
{
    QJsonArray heldBy;
    for (const PortDiagnosis::Holder &holder : holders)
        heldBy.append(QJsonObject{{QStringLiteral("pid"), holder.pid},
                                  {QStringLiteral("program"), holder.program}});
    return {{QStringLiteral("name"), port.name},
            {QStringLiteral("device"), port.systemLocation},
            {QStringLiteral("description"), port.description},
            {QStringLiteral("manufacturer"), port.manufacturer},
            {QStringLiteral("usbIds"), port.hasUsbIds ? usbIds(port) : QJsonValue()},
            {QStringLiteral("serialNumber"), port.serialNumber},
            {QStringLiteral("summary"), port.summary()},
            {QStringLiteral("mayOpen"), port.mayBeOpened()},
            {QStringLiteral("accessProblem"),
             port.mayBeOpened() ? QJsonValue() : QJsonValue(port.accessProblem)},
            {QStringLiteral("heldBy"), heldBy}};
}

} // namespace

namespace Commands {

int ports(Context &context, const Reading &)
{
    const QList<PortDescription> ports = describedPorts();
    // This branch returns before the "no serial ports found" line, so a script gets valid JSON, an
    // empty array, when there is no port.
    if (context.isSet("json")) {
        QJsonArray list;
        for (const PortDescription &port : ports)
            list.append(portJson(port, PortDiagnosis::holdersOf(port.systemLocation)));
        std::printf("%s", QJsonDocument(list).toJson().constData());
        return Success;
    }
    if (ports.isEmpty())
        std::printf("no serial ports found\n");
    for (const PortDescription &port : ports) {
        // Six columns separated by tabs. The texts that come from the device pass through
        // listed(), as a tab or line break inside them would shift the columns.
        std::printf("%s\t%s\t%s\t%s\t%s\t%s\n", qPrintable(port.name),
                    qPrintable(port.systemLocation), qPrintable(listed(port.description)),
                    qPrintable(listed(port.manufacturer)), qPrintable(usbIds(port)),
                    qPrintable(listed(port.serialNumber)));
        if (!port.mayBeOpened())
            std::printf("    %s\n", qPrintable(port.accessProblem));
        // The remarks under a port are indented by four spaces, which sets them apart from the
        // lines that begin with a port name.
        if (const QList<PortDiagnosis::Holder> holders =
                PortDiagnosis::holdersOf(port.systemLocation);
            !holders.isEmpty())
            std::printf("    in use by %s\n", qPrintable(PortDiagnosis::describeHolders(holders)));
    }
    return Success;
}

// Opening a port resets many devices, so only USB adapters nobody holds are tried, and only
// when asked.
int find(Context &context, const Reading &)
{
    // This comes before the finder exists: a log that cannot be written ends the command with no
    // port touched, and the finder is handed the finished log below.
    if (const Failure failed = openTrafficLog(context))
        return complain(exitCodeFor(failed), failed.detail);
    ControllerFinder finder;
    // The option is in seconds, the finder takes milliseconds: 12 becomes 12000. main() caps the
    // option at 3600, so the product stays far inside an int.
    finder.setPortTimeout(context.timeoutSeconds * 1000);
    finder.setTrafficLog(context.trafficLog.get());
    // Stays 0 when no probing signal arrives, which is how the end of this function tells "nothing
    // to try" from "nobody answered".
    int tried = 0;
    QObject::connect(&finder, &ControllerFinder::probing,
                     [&tried](const QString &port, int index, int count) {
                         // Takes the total that the signal carries, not the running index, so the
                         // closing message can name the number of ports.
                         tried = count;
                         std::fprintf(stderr, "gimbal-cli: trying %s (%d of %d)...\n",
                                      qPrintable(port), index, count);
                     });
    // A Failure that tests false means the port answered. A cancelled probe is passed over in
    // silence, since it says nothing about the port.
    QObject::connect(&finder, &ControllerFinder::portResult,
                     [](const QString &port, const Failure &result) {
                         if (!result)
                             std::fprintf(stderr, "gimbal-cli: %s: answered\n", qPrintable(port));
                         else if (result.kind != Kind::Cancelled)
                             std::fprintf(stderr, "gimbal-cli: %s: %s\n", qPrintable(port),
                                          qPrintable(result.detail));
                     });
    const QList<PortDescription> candidates = portChoices(context.givenPorts, describedPorts());
    // Started after both connections are made, so that a signal sent during start() is not lost.
    // For 2 candidates and 12 s the wait below ends after at most (2 + 1) * 12 * 3000 = 108000 ms;
    // the added 1 keeps the limit above zero for an empty list.
    finder.start(candidates);
    // Each port is bounded by the finder itself; this only keeps a stuck system from hanging.
    waitForSignal(&finder, &ControllerFinder::finished,
                  QDeadlineTimer(qint64(candidates.size() + 1) * context.timeoutSeconds * 3000));
    // Reached whether the wait ended by the finder's signal, by its deadline or by an
    // interruption, so probing is stopped before the results are read.
    finder.cancel();
    // An interrupted search prints no result; main() then turns the exit code into 128 plus the
    // signal's number.
    if (interrupted())
        return exitCodeFor(Kind::Cancelled);
    // Results go to stdout and the progress above to stderr, so the list of found ports can be
    // piped on its own.
    const QList<PortDescription> found = finder.found();
    for (const PortDescription &port : found)
        std::printf("%s\t%s\n", qPrintable(port.name), qPrintable(listed(port.facts())));
    if (!found.isEmpty())
        return Success;
    if (tried == 0)
        return complain(exitCodeFor(Kind::PortUnavailable),
                        QStringLiteral("no port to try: no USB serial adapter is free (name one "
                                       "with --port)"));
    return complain(
        exitCodeFor(Kind::NoAnswer),
        QStringLiteral("no controller answered on the %1 tried")
            .arg(tried == 1 ? QStringLiteral("port") : QStringLiteral("%1 ports").arg(tried)));
}

// With --json the output is the same JSON a profile consists of. That form must hold whole
// numbers, hence the check, which runs before the first byte is printed; the plain table is shown
// without it.
int read(Context &context, const Reading &reading)
{
    if (context.isSet("json")) {
        if (const int exitCode = checkReportIsWhole(reading, ExitConvention::Command);
            exitCode != Success)
            return exitCode;
        std::printf("%s", Profile::fromController(reading.values()).toJson().constData());
    } else {
        printParameters(reading.values());
        if (context.isSet("explain"))
            printExplanations();
    }
    return Success;
}

// Fills context.assignments, which set() later walks. One bad argument fails the whole command, so
// a list of changes is not applied in part. A parameter named twice is kept twice, in the order
// given.
int checkSet(Context &context)
{
    for (const QString &argument : context.arguments) {
        const Result<ParameterAssignment> assignment = parseAssignment(argument);
        if (!assignment)
            return complain(UsageError,
                            assignment.failure().detail + QStringLiteral("; nothing was sent"));
        context.assignments.append(*assignment);
    }
    return Success;
}

int set(Context &context, const Reading &reading)
{
    Controller &controller = *reading.controller;
    QList<Profiles::ValueChange> changes;
    QStringList shown;
    // Builds two lists in step: `changes` in wire units for the controller, `shown` as readable
    // "name=value" texts for the progress report.
    for (const ParameterAssignment &assignment : context.assignments) {
        const int position = assignment.parameter->reportPosition;
        // The order is position, value held now, new value. reportPosition is the index into the
        // held values, so it must stay within the report's length.
        changes.append({position, controller.heldValues()[position], assignment.wireValue});
        shown.append(
            QStringLiteral("%1=%2").arg(QLatin1StringView(assignment.parameter->wireName),
                                        shownValue(*assignment.parameter, assignment.wireValue)));
    }
    if (!context.isSet("write")) {
        // Recorded before the sending, so that an interruption in between is reported with these
        // changes named.
        context.progress.changesSent(shown);
        controller.setValues(changes);
        std::fprintf(stderr,
                     "gimbal-cli: the change is in the controller's working memory only and is "
                     "lost at its next restart (opening the port restarts many boards); use "
                     "set --write to keep it\n");
        return Success;
    }
    // Verifying comes first, so values that the controller's report does not show are not made
    // permanent in flash.
    if (const int verified = sendAndVerify(controller, context, changes, shown);
        verified != Success)
        return verified;
    if (const int written = writeToFlash(controller, context); written != Success)
        return written;
    std::printf("set, verified and written to flash\n");
    return Success;
}

namespace {

// Reopening restarts a board that resets on open: it then shows what its flash holds.
int reopenAndCompare(Context &context, const Reading &reading)
{
    Controller &controller = *reading.controller;
    controller.disconnectPort();
    // Whatever kind the failure has, the exit code is that of a lost device: this port was open a
    // moment ago.
    if (const Failure reopened = controller.connectPort(context.port))
        return complain(exitCodeFor(Kind::DeviceLost), reopened.detail);
    // The deadline has to be in place before the job below starts the read that it limits.
    controller.setReadDeadline(context.deadline());
    const Failure failed = runJob(controller, Controller::Job::Read, context.backstop(),
                                  [&controller] { return controller.read(); });
    const ControllerSession &session = *controller.session();
    // Tested ahead of the other failures because here a report did arrive, and its bad words can
    // be named.
    if (failed.kind == Kind::Corrupted)
        return corruptedReport(*session.lastReport());
    // The time limit is mentioned only while the session is open; once the port has closed,
    // "within 12 s" would point to the wrong cause.
    if (failed)
        return complain(
            exitCodeFor(failed),
            session.isOpen()
                ? QStringLiteral("%1 within %2 s").arg(failed.detail).arg(context.timeoutSeconds)
                : failed.detail);
    const WireValues after = session.lastReport()->wireValues();
    // Compares the full set with the report read before the write. If a parameter was 5 then and
    // is 7 now, the complaint lists it as "5 -> 7".
    if (after != reading.values())
        return complain(exitCodeFor(Kind::Mismatch),
                        QStringLiteral("after reopening the port the controller holds other "
                                       "values than were written: ") +
                            differences(reading.values(), after).join(QStringLiteral(", ")));
    // Stored as a plain read, since the write has its own entry from keepWritten(). The result is
    // ignored: a history that fails does not undo a good comparison.
    keepInHistory(context, after, HistoryEntry::Origin::CliRead);
    printParameters(after);
    std::printf("written; read back the same after reopening the port\n");
    return Success;
}

} // namespace

int write(Context &context, const Reading &reading)
{
    Controller &controller = *reading.controller;
    if (!context.isSet("verify"))
        return writeToFlash(controller, context);
    // Asked before reopenAndCompare() reads again, as the count belongs to the last read. One
    // request means an answer at once; 3 would mean the board was silent at first, perhaps because
    // it was restarting.
    const bool answeredAtOnce = controller.session()->requestsForLastRead() == 1;
    // Marked as sent before the job and as confirmed after it, so an interruption between the two
    // can be told as a write of unknown outcome.
    context.progress.flashWriteSent();
    controller.setReadDeadline(context.deadline());
    if (const Failure failed = runJob(controller, Controller::Job::Write, context.backstop(),
                                      [&controller] { return controller.writeToFlash(); }))
        return flashWriteUnconfirmed(failed);
    context.progress.flashWriteConfirmed();
    // What the history gets as written is the report read before the write; no newer one exists
    // yet.
    keepWritten(context, reading.reply);
    // The text ends in a colon because reopenAndCompare() prints the values next, provided they
    // match.
    if (!answeredAtOnce)
        std::fprintf(stderr,
                     "gimbal-cli: the controller did not answer at once; if opening the port "
                     "restarted it, changes made earlier without --write were lost before "
                     "this write, and these values were written:\n");
    return reopenAndCompare(context, reading);
}

int calibrate(Context &context, const Reading &reading)
{
    Controller &controller = *reading.controller;
    std::printf("calibrating, keep the gimbal still...\n");
    // Stdout is buffered when it goes to a pipe or file; without the flush the request to keep
    // still could appear after the calibration.
    std::fflush(stdout);
    context.progress.calibrationStarted();
    // The time-out bounds the calibration as a whole, however long it is.
    controller.setCalibrationDeadline(context.timeoutSeconds * 1000);
    Failure failed = runJob(controller, Controller::Job::Calibration, context.deadline(),
                            [&controller] { return controller.calibrate(); });
    // Both endings get the same wording, but the kind is left alone, so the exit code still
    // follows from the real cause.
    if (failed.kind == Kind::NoAnswer || failed.kind == Kind::Cancelled)
        failed.detail = QStringLiteral("the controller did not finish the calibration");
    if (failed)
        return complain(exitCodeFor(failed), failed.detail);
    context.progress.calibrationFinished();
    std::printf("calibrated\n");
    return Success;
}

int help(Context &context, const Reading &)
{
    if (context.arguments.isEmpty()) {
        std::printf("The parameters, in report order:\n");
        printExplanations();
        return Success;
    }
    const Parameter *parameter = findParameter(context.arguments.first());
    if (!parameter) {
        // The names are taken from the table at run time, so the complaint lists a newly added
        // parameter without a change here.
        QStringList names;
        for (const Parameter &known : parameterTable())
            names.append(QLatin1StringView(known.wireName));
        return complain(UsageError,
                        QStringLiteral("unknown parameter '%1'; one of: %2")
                            .arg(context.arguments.first(), names.join(QStringLiteral(", "))));
    }
    printExplanation(*parameter);
    return Success;
}

} // namespace Commands

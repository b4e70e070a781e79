// SPDX-License-Identifier: GPL-3.0-or-later
#include "controllersteps.h"

using namespace Protocol;
using Kind = Failure::Kind;

// Carries out the steps that commands share: opening the traffic log and the port, reading the
// report, keeping values in the history, sending changes and storing them in flash. An exchange
// starts an operation on the session with the context's deadline, then waits in waitFor and turns
// a failure into an exit code. sendAndVerify and writeToFlash need a session that is already open,
// such as the one readController leaves in its Reading. openTrafficLog may be called repeatedly:
// without a log name, or with a log already open, it does nothing.
Failure openTrafficLog(Context &context)
{
    if (context.trafficLogName.isEmpty() || context.trafficLog)
        return {};
    context.trafficLog = std::make_unique<TrafficLog>(context.trafficLogName);
    if (context.trafficLog->open())
        return {};
    // Built before the reset, because its text comes from the log object.
    const Failure failed(Kind::FileSystemError,
                         QStringLiteral("cannot write the traffic log %1: %2")
                             .arg(context.trafficLogName, context.trafficLog->errorString()));
    // A log that failed to open must not stay in the context: the next call would take it for an
    // open one and report success.
    context.trafficLog.reset();
    return failed;
}

namespace {

// The command line's pace, and the calibration's acknowledgements answered as they come, as
// the controller's calibration job expects.
SessionPolicy commandPolicy()
{
    SessionPolicy policy = SessionPolicy::commandLine();
    policy.answerEveryAcknowledgement = true;
    return policy;
}

Reading openAndRead(Context &context, const ReadFirst &how)
{
    Reading reading;
    if (const Failure failed = openTrafficLog(context)) {
        reading.exitCode = complain(exitCodeFor(failed, how.exits), failed.detail);
        return reading;
    }
    reading.controller = std::make_unique<Controller>(commandPolicy());
    Controller &controller = *reading.controller;
    controller.setTrafficLog(context.trafficLog.get());
    // Each command names its own entries: a read, the values before a load, a write.
    controller.setKeepsHistory(false);
    QObject::connect(&controller, &Controller::repliesArrived, &controller,
                     &Controller::handleReplies);
    if (const Failure failed = controller.connectPort(context.port)) {
        reading.exitCode = complain(exitCodeFor(failed, how.exits), failed.detail);
        return reading;
    }
    // Opening the port may restart the controller: nothing is sent until it answers.
    controller.setReadDeadline(context.deadline());
    const Failure failed = runJob(controller, Controller::Job::Read, context.backstop(),
                                  [&controller] { return controller.read(); });
    if (!failed) {
        reading.reply = controller.session()->lastReport();
        if (Profile::fromReport(*reading.reply))
            reading.keptInHistory = keepInHistory(context, reading.values(), how.origin);
    } else if (failed.kind == Kind::Corrupted)
        reading.exitCode = corruptedReport(*controller.session()->lastReport(), how.exits);
    else
        reading.exitCode = complain(
            exitCodeFor(failed, how.exits),
            QStringLiteral("%1 within %2 s").arg(failed.detail).arg(context.timeoutSeconds));
    return reading;
}

} // namespace

Reading readController(Context &context, const ReadFirst &how)
{
    Reading reading = openAndRead(context, how);
    // When the report is not whole, it is dropped, as when nothing answered.
    if (how.kind == ReadFirst::WholeReport && reading.reply) {
        reading.exitCode = checkReportIsWhole(reading, how.exits);
        if (reading.exitCode != Success)
            reading.reply.reset();
    }
    return reading;
}

int checkReportIsWhole(const Reading &reading, ExitConvention exits)
{
    const Result<Profile> whole = Profile::fromReport(*reading.reply);
    if (whole)
        return Success;
    return complain(exitCodeFor(whole.failure().kind, exits),
                    QStringLiteral("the controller's report is not whole numbers in wire "
                                   "units: %1; nothing was written or sent")
                        .arg(whole.failure().detail));
}

// True means kept: the result of keep() tests true on failure, hence the negation. No message is
// given here, so a caller that cares must look at the result.
bool keepInHistory(Context &context, const WireValues &values, HistoryEntry::Origin origin)
{
    return !context.history.keep(context.port, values, origin);
}

void keepWritten(Context &context, const std::optional<Reply> &report)
{
    if (report && Profile::fromReport(*report))
        keepInHistory(context, report->wireValues(), HistoryEntry::Origin::Written);
}

int sendAndVerify(Controller &controller, Context &context,
                  const QList<Profiles::ValueChange> &changes, const QStringList &shown)
{
    context.progress.changesSent(shown);
    WireValues expected = controller.heldValues();
    for (const Profiles::ValueChange &change : changes)
        expected[change.position] = change.to;
    controller.setReadDeadline(context.deadline());
    const Failure failed =
        runJob(controller, Controller::Job::Apply, context.backstop(), [&controller, &changes] {
            controller.apply(changes);
            return Failure();
        });
    if (failed)
        return complain(
            exitCodeFor(failed),
            QStringLiteral("%1 within %2 s").arg(failed.detail).arg(context.timeoutSeconds));
    // The board's own words, not what the controller is taken to hold: a value sent after a
    // request written off as dropped would be kept over the report.
    const WireValues seen = controller.session()->lastReport()->wireValues();
    if (seen != expected)
        return complain(exitCodeFor(Kind::Mismatch),
                        QStringLiteral("the controller did not take: ") +
                            differences(seen, expected).join(QStringLiteral(", ")));
    keepInHistory(context, expected, HistoryEntry::Origin::CliRead);
    return Success;
}

int writeToFlash(Controller &controller, Context &context)
{
    context.progress.flashWriteSent();
    controller.setReadDeadline(context.deadline());
    const Failure failed = runJob(controller, Controller::Job::Write, context.backstop(),
                                  [&controller] { return controller.writeToFlash(); });
    if (!failed) {
        context.progress.flashWriteConfirmed();
        // The report that confirmed the write shows what the controller stored, whichever
        // command wrote: set, load, restore and write are Writes in the history alike.
        keepWritten(context, controller.session()->lastReport());
        return Success;
    }
    return flashWriteUnconfirmed(failed);
}

// An empty failure is replaced by NoAnswer for the exit code, so a caller with no failure at hand
// still ends with one.
int flashWriteUnconfirmed(const Failure &failure)
{
    // Unconfirmed is a failure, however the wait ended.
    return complain(exitCodeFor(failure ? failure : Failure(Kind::NoAnswer)),
                    QStringLiteral("the write to flash was sent, but the controller did not "
                                   "answer afterwards (%1); it may not have stored it")
                        .arg(failure.detail));
}

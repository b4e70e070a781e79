// SPDX-License-Identifier: GPL-3.0-or-later
// gimbal-cli: read, change, save, compare, restore and calibrate a gimbal controller's
// parameters from the command line, with the same codec and serial link as the window.
#include "boxvalueparser.h"
#include "commandlines.h"
#include "commandprogress.h"
#include "controllerfinder.h"
#include "controllersession.h"
#include "historystore.h"
#include "interruptwatch.h"
#include "parameterhelp.h"
#include "portdiagnosis.h"
#include "portlist.h"
#include "portlocksweeper.h"
#include "profile.h"
#include "profilefile.h"
#include "trafficlog.h"
#include "valuedifferences.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSerialPortInfo>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>

using namespace Protocol;

namespace {

// Longer than any controller takes to answer, and short enough for every wait built on it.
constexpr int MaxTimeoutSeconds = 3600;

enum ExitCode
{
    Success = 0,
    ControllerFailure = 1,
    UsageError = 2,
    // diff only: the controller and the file differ.
    Different = 1
};

int complain(ExitCode code, const QString &message)
{
    // After an interruption, what the command left behind is said once, in its place.
    if (InterruptWatch::pendingSignal() == 0)
        std::fprintf(stderr, "gimbal-cli: %s\n", qPrintable(message));
    return code;
}

int printAndSucceed(const QString &text)
{
    std::fputs(qPrintable(text), stdout);
    return Success;
}

QString shownValue(const Parameter &parameter, qint32 wire)
{
    const double box = shownBoxValue(parameter, toBoxValue(parameter, wire));
    return QString::number(box, 'f', parameter.boxDecimals());
}

void printParameters(const WireValues &values)
{
    std::printf("%-18s %8s %8s\n", "parameter", "window", "wire");
    for (const Parameter &parameter : parameterTable())
        std::printf("%-18s %8s %8d\n", parameter.wireName,
                    qPrintable(shownValue(parameter, values[parameter.reportPosition])),
                    values[parameter.reportPosition]);
}

// Lines "name: from -> to" for every parameter that differs; empty when none does.
QStringList differences(const WireValues &from, const WireValues &to)
{
    QStringList lines;
    for (const Profiles::ValueChange &change : Profiles::differences(from, to))
        lines.append(QStringLiteral("%1: %2 -> %3")
                         .arg(QLatin1StringView(parameterTable()[change.position].wireName))
                         .arg(change.from)
                         .arg(change.to));
    return lines;
}

// A file half-made when the user stopped the program is removed, never put in place.
bool interrupted()
{
    return InterruptWatch::pendingSignal() != 0;
}

using Outcome = ControllerSession::Outcome;

// Runs the event loop until `sender` emits `done`, the deadline passes or the user interrupts
// the program: the one place where this program waits.
template <typename Sender, typename Signal>
void waitForSignal(const Sender *sender, Signal done, QDeadlineTimer deadline)
{
    if (InterruptWatch::pendingSignal() != 0)
        return;
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(sender, done, &loop, &QEventLoop::quit);
    if (InterruptWatch *watch = InterruptWatch::instance())
        QObject::connect(watch, &InterruptWatch::interrupted, &loop, &QEventLoop::quit);
    timeout.start(int(std::clamp<qint64>(deadline.remainingTime(), 0, INT_MAX)));
    loop.exec();
}

// Waits until the session's operation ends; an operation that did not end by itself is
// cancelled.
Outcome waitFor(ControllerSession &session, QDeadlineTimer deadline)
{
    Outcome outcome = Outcome::Cancelled;
    const QMetaObject::Connection recorder = QObject::connect(
        &session, &ControllerSession::finished, [&outcome](Outcome ended) { outcome = ended; });
    if (session.isBusy())
        waitForSignal(&session, &ControllerSession::finished, deadline);
    if (session.isBusy())
        session.cancel();
    QObject::disconnect(recorder);
    return outcome;
}

struct Context
{
    QString port;
    // Every --port given, for find.
    QStringList givenPorts;
    int timeoutSeconds = 12;
    QString trafficLogName;
    std::unique_ptr<TrafficLog> trafficLog;
    QStringList arguments;
    QCommandLineParser *parser = nullptr;
    CommandProgress progress;
    // How the report the command reads first goes into the history.
    HistoryEntry::Origin readOrigin = HistoryEntry::Origin::CliRead;

    QDeadlineTimer deadline() const { return QDeadlineTimer(qint64(timeoutSeconds) * 1000); }
    // What the wait allows an operation at most: a sure read may take its time-out twice, and
    // a write verified by reopening reads twice.
    QDeadlineTimer backstop() const { return QDeadlineTimer(qint64(timeoutSeconds) * 5000); }
    bool isSet(const char *option) const { return parser->isSet(QLatin1StringView(option)); }
};

// An open session and the parameters it read; without values, exitCode says why.
struct Reading
{
    std::unique_ptr<ControllerSession> session;
    std::optional<Reply> reply;
    int exitCode = Success;
    bool keptInHistory = false;

    WireValues values() const { return reply->wireValues(); }
};

// Names the words of a report that no controller sends; nothing is shown or built on it.
int corruptedReport(const Reply &reply)
{
    QStringList parts;
    for (const int position : reply.corruptedParts)
        parts.append(QStringLiteral("%1 ('%2')")
                         .arg(QLatin1StringView(parameterTable()[position].wireName),
                              reply.reportParts.value(position)));
    return complain(ControllerFailure,
                    QStringLiteral("the controller's report is corrupted (line noise, baud rate?): "
                                   "%1 is no value it holds; nothing was written or sent")
                        .arg(parts.join(QStringLiteral(", "))));
}

// Every report read goes into the history the window shares. A history that cannot be written
// is said once and changes nothing else.
bool keepInHistory(const QString &port, const WireValues &values, HistoryEntry::Origin origin)
{
    static bool failureSaid = false;
    HistoryStore store;
    if (store.add(port, values, origin) != HistoryStore::AddResult::Failed)
        return true;
    if (!failureSaid)
        std::fprintf(stderr, "gimbal-cli: the history is not kept: %s\n",
                     qPrintable(store.lastError()));
    failureSaid = true;
    return false;
}

// The log is made only once the command line has been accepted and the port is about to open.
bool openTrafficLog(Context &context, int *exitCode)
{
    if (context.trafficLogName.isEmpty() || context.trafficLog)
        return true;
    context.trafficLog = std::make_unique<TrafficLog>(context.trafficLogName);
    if (context.trafficLog->open())
        return true;
    *exitCode = complain(ControllerFailure,
                         QStringLiteral("cannot write the traffic log %1: %2")
                             .arg(context.trafficLogName, context.trafficLog->errorString()));
    context.trafficLog.reset();
    return false;
}

Reading openAndRead(Context &context, ExitCode failureCode = ControllerFailure)
{
    Reading reading;
    if (!openTrafficLog(context, &reading.exitCode)) {
        if (failureCode != ControllerFailure)
            reading.exitCode = failureCode;
        return reading;
    }
    reading.session =
        std::make_unique<ControllerSession>(context.port, SessionPolicy::commandLine());
    reading.session->setTrafficLog(context.trafficLog.get());
    if (!reading.session->open()) {
        reading.exitCode = complain(failureCode, reading.session->errorString());
        return reading;
    }
    // Opening the port may restart the controller: nothing is sent until it answers.
    reading.session->startRead(context.deadline());
    const Outcome outcome = waitFor(*reading.session, context.backstop());
    if (outcome == Outcome::Done) {
        reading.reply = reading.session->lastReport();
        QString notWhole;
        if (Profile::fromReport(*reading.reply, &notWhole))
            reading.keptInHistory =
                keepInHistory(context.port, reading.values(), context.readOrigin);
    } else if (outcome == Outcome::Corrupted)
        reading.exitCode = corruptedReport(*reading.session->lastReport());
    else
        reading.exitCode = complain(failureCode, QStringLiteral("%1 within %2 s")
                                                     .arg(reading.session->errorString())
                                                     .arg(context.timeoutSeconds));
    return reading;
}

// A backup or a profile must hold what the controller said, not what a parser made of it.
bool reportIsWhole(const Reading &reading, ExitCode failureCode, int *exitCode)
{
    QString unreadable;
    if (Profile::fromReport(*reading.reply, &unreadable))
        return true;
    *exitCode =
        complain(failureCode, QStringLiteral("the controller's report is not whole numbers in wire "
                                             "units: %1; nothing was written or sent")
                                  .arg(unreadable));
    return false;
}

// A read that anything is written, sent or compared from: its report must be whole. When it is
// not, `reply` is empty and `exitCode` says why, as when nothing answered.
Reading openAndReadWhole(Context &context, ExitCode failureCode = ControllerFailure,
                         ExitCode notWholeCode = ControllerFailure)
{
    Reading reading = openAndRead(context, failureCode);
    if (reading.reply && !reportIsWhole(reading, notWholeCode, &reading.exitCode))
        reading.reply.reset();
    return reading;
}

int unexpectedArguments(const Context &context, const char *command)
{
    return complain(UsageError, QStringLiteral("%1 takes no argument '%2'; see --help")
                                    .arg(QLatin1StringView(command), context.arguments.first()));
}

int fileFailure(const ProfileFile::Result &result, const QString &what)
{
    return complain(result.failure == ProfileFile::Failure::Refused ? UsageError
                                                                    : ControllerFailure,
                    what.arg(result.error));
}

std::optional<Profile> loadProfile(const QString &fileName, int *exitCode)
{
    QByteArray json;
    const ProfileFile::Result read = ProfileFile::readBounded(fileName, &json);
    if (!read) {
        *exitCode = complain(UsageError, read.error + QStringLiteral("; nothing was sent"));
        return std::nullopt;
    }
    QString error;
    std::optional<Profile> profile = Profile::fromJson(json, &error);
    if (!profile)
        *exitCode =
            complain(UsageError, QStringLiteral("%1: %2; nothing was sent").arg(fileName, error));
    return profile;
}

Profile controllerProfile(const WireValues &values)
{
    return Profile::fromController(values);
}

// A device's own text on one line of a tab-separated listing.
QString listed(const QString &text)
{
    const QString safe = displaySafe(text, 120);
    return safe.isEmpty() ? QStringLiteral("-") : safe;
}

QString usbIds(const PortDescription &port)
{
    if (!port.hasUsbIds)
        return QStringLiteral("-");
    return QStringLiteral("%1:%2")
        .arg(port.vendorId, 4, 16, QLatin1Char('0'))
        .arg(port.productId, 4, 16, QLatin1Char('0'));
}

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

int listPorts(Context &context)
{
    if (!context.arguments.isEmpty())
        return unexpectedArguments(context, "ports");
    const QList<PortDescription> ports = describedPorts();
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
        std::printf("%s\t%s\t%s\t%s\t%s\t%s\n", qPrintable(port.name),
                    qPrintable(port.systemLocation), qPrintable(listed(port.description)),
                    qPrintable(listed(port.manufacturer)), qPrintable(usbIds(port)),
                    qPrintable(listed(port.serialNumber)));
        if (!port.mayBeOpened())
            std::printf("    %s\n", qPrintable(port.accessProblem));
        if (const QList<PortDiagnosis::Holder> holders =
                PortDiagnosis::holdersOf(port.systemLocation);
            !holders.isEmpty())
            std::printf("    in use by %s\n", qPrintable(PortDiagnosis::describeHolders(holders)));
    }
    return Success;
}

void printExplanations()
{
    for (const Parameter &parameter : parameterTable()) {
        std::printf("\n%s (%s)\n", parameter.wireName, parameter.spokenName);
        for (const QString &line : parameterHelp(parameter).split(u'\n'))
            std::printf("    %s\n", qPrintable(line));
    }
}

int helpCommand(Context &context)
{
    if (context.arguments.size() > 1)
        return complain(UsageError, QStringLiteral("help takes at most one NAME"));
    if (context.arguments.isEmpty()) {
        std::printf("The parameters, in report order:\n");
        printExplanations();
        return Success;
    }
    const Parameter *parameter = findParameter(context.arguments.first());
    if (!parameter) {
        QStringList names;
        for (const Parameter &known : parameterTable())
            names.append(QLatin1StringView(known.wireName));
        return complain(UsageError,
                        QStringLiteral("unknown parameter '%1'; one of: %2")
                            .arg(context.arguments.first(), names.join(QStringLiteral(", "))));
    }
    std::printf("%s (%s)\n", parameter->wireName, parameter->spokenName);
    for (const QString &line : parameterHelp(*parameter).split(u'\n'))
        std::printf("    %s\n", qPrintable(line));
    return Success;
}

int readCommand(Context &context)
{
    if (!context.arguments.isEmpty())
        return unexpectedArguments(context, "read");
    const Reading reading = openAndRead(context);
    if (!reading.reply)
        return reading.exitCode;
    if (context.isSet("json")) {
        int exitCode = Success;
        if (!reportIsWhole(reading, ControllerFailure, &exitCode))
            return exitCode;
        std::printf("%s", controllerProfile(reading.values()).toJson().constData());
    } else {
        printParameters(reading.values());
        if (context.isSet("explain"))
            printExplanations();
    }
    return Success;
}

// Sends the lines, then reads back until the controller shows `expected`.
int sendAndVerify(ControllerSession &session, Context &context, const QByteArray &lines,
                  const WireValues &expected, const QStringList &changes)
{
    context.progress.changesSent(changes);
    session.startSetAndVerify(lines, expected, context.deadline());
    if (waitFor(session, context.backstop()) == Outcome::Done) {
        keepInHistory(context.port, expected, HistoryEntry::Origin::CliRead);
        return Success;
    }
    if (!session.lastSeen())
        return complain(ControllerFailure, QStringLiteral("%1 within %2 s")
                                               .arg(session.errorString())
                                               .arg(context.timeoutSeconds));
    return complain(ControllerFailure,
                    QStringLiteral("the controller did not take: ") +
                        differences(*session.lastSeen(), expected).join(QStringLiteral(", ")));
}

// Sends the write to flash and waits until the controller answers a later request: it handles
// lines in order, so the write has been done before the port is closed (closing or reopening
// may restart the board).
int flashWriteUnconfirmed(const ControllerSession &session);

int writeToFlash(ControllerSession &session, Context &context)
{
    context.progress.flashWriteSent();
    session.startWriteToFlash(context.deadline());
    if (waitFor(session, context.backstop()) == Outcome::Done) {
        context.progress.flashWriteConfirmed();
        return Success;
    }
    return flashWriteUnconfirmed(session);
}

int flashWriteUnconfirmed(const ControllerSession &session)
{
    return complain(ControllerFailure,
                    QStringLiteral("the write to flash was sent, but the controller did not "
                                   "answer afterwards (%1); it may not have stored it")
                        .arg(session.errorString()));
}

int setCommand(Context &context)
{
    if (context.arguments.isEmpty())
        return complain(UsageError, QStringLiteral("set needs at least one NAME=VALUE"));
    QList<ParameterAssignment> assignments;
    for (const QString &argument : context.arguments) {
        QString error;
        const std::optional<ParameterAssignment> assignment = parseAssignment(argument, &error);
        if (!assignment)
            return complain(UsageError, error + QStringLiteral("; nothing was sent"));
        assignments.append(*assignment);
    }
    const Reading reading = openAndRead(context);
    if (!reading.reply)
        return reading.exitCode;
    QByteArray lines;
    WireValues expected = reading.values();
    QStringList changes;
    for (const ParameterAssignment &assignment : assignments) {
        lines += setParameterLine(*assignment.parameter, assignment.wireValue);
        expected[assignment.parameter->reportPosition] = assignment.wireValue;
        changes.append(
            QStringLiteral("%1=%2").arg(QLatin1StringView(assignment.parameter->wireName),
                                        shownValue(*assignment.parameter, assignment.wireValue)));
    }
    if (!context.isSet("write")) {
        context.progress.changesSent(changes);
        reading.session->send(lines);
        std::fprintf(stderr,
                     "gimbal-cli: the change is in the controller's working memory only and is "
                     "lost at its next restart (opening the port restarts many boards); use "
                     "set --write to keep it\n");
        return Success;
    }
    if (const int verified = sendAndVerify(*reading.session, context, lines, expected, changes);
        verified != Success)
        return verified;
    if (const int written = writeToFlash(*reading.session, context); written != Success)
        return written;
    std::printf("set, verified and written to flash\n");
    return Success;
}

int writeCommand(Context &context)
{
    if (!context.arguments.isEmpty())
        return unexpectedArguments(context, "write");
    const Reading before = openAndRead(context);
    if (!before.reply)
        return before.exitCode;
    if (!context.isSet("verify"))
        return writeToFlash(*before.session, context);
    ControllerSession &session = *before.session;
    const bool answeredAtOnce = session.requestsForLastRead() == 1;
    context.progress.flashWriteSent();
    bool flashWriteConfirmed = false;
    QObject::connect(&session, &ControllerSession::flashWriteConfirmed, [&] {
        flashWriteConfirmed = true;
        context.progress.flashWriteConfirmed();
        if (!answeredAtOnce)
            std::fprintf(stderr,
                         "gimbal-cli: the controller did not answer at once; if opening the port "
                         "restarted it, changes made earlier without --write were lost before "
                         "this write, and these values were written:\n");
    });
    // Reopening restarts a board that resets on open: it then shows what its flash holds.
    session.startWriteVerifiedByReopening(context.deadline());
    const Outcome outcome = waitFor(session, context.backstop());
    if (!flashWriteConfirmed)
        return flashWriteUnconfirmed(session);
    if (outcome == Outcome::Corrupted)
        return corruptedReport(*session.lastReport());
    if (outcome == Outcome::Mismatch)
        return complain(ControllerFailure,
                        QStringLiteral("after reopening the port the controller holds other "
                                       "values than were written: ") +
                            differences(before.values(), session.lastReport()->wireValues())
                                .join(QStringLiteral(", ")));
    if (outcome != Outcome::Done)
        return complain(ControllerFailure, session.isOpen() ? QStringLiteral("%1 within %2 s")
                                                                  .arg(session.errorString())
                                                                  .arg(context.timeoutSeconds)
                                                            : session.errorString());
    keepInHistory(context.port, session.lastReport()->wireValues(), HistoryEntry::Origin::CliRead);
    printParameters(session.lastReport()->wireValues());
    std::printf("written; read back the same after reopening the port\n");
    return Success;
}

int calibrateCommand(Context &context)
{
    if (!context.arguments.isEmpty())
        return unexpectedArguments(context, "calibrate");
    const Reading reading = openAndRead(context);
    if (!reading.reply)
        return reading.exitCode;
    std::printf("calibrating, keep the gimbal still...\n");
    std::fflush(stdout);
    context.progress.calibrationStarted();
    reading.session->startCalibration(context.deadline());
    if (waitFor(*reading.session, context.backstop()) != Outcome::Done)
        return complain(ControllerFailure, reading.session->errorString());
    context.progress.calibrationFinished();
    std::printf("calibrated\n");
    return Success;
}

int saveCommand(Context &context)
{
    if (context.arguments.size() != 1)
        return complain(UsageError, QStringLiteral("save needs exactly one FILE"));
    const QString fileName = context.arguments.first();
    context.progress.willSave(fileName);
    const Reading reading = openAndReadWhole(context);
    if (!reading.reply)
        return reading.exitCode;
    const ProfileFile::Result written = ProfileFile::writeReplacing(
        fileName, controllerProfile(reading.values()).toJson(), interrupted);
    if (!written)
        return fileFailure(written, QStringLiteral("cannot save: %1; the old file is unchanged"));
    context.progress.fileSaved(fileName);
    return Success;
}

void nameOutOfRangeValues(const Profile &profile)
{
    for (const Parameter *parameter : profile.outOfWindowRange())
        std::fprintf(stderr,
                     "gimbal-cli: restoring %s = %d, outside the window's range (%d to %d); the "
                     "controller held it before\n",
                     parameter->wireName, profile.wireValues[parameter->reportPosition],
                     toWireValue(*parameter, parameter->boxMinimum),
                     toWireValue(*parameter, parameter->boxMaximum));
}

int sendProfile(Context &context, const Reading &reading, const Profile &profile,
                const QString &sourceName);

int loadCommand(Context &context)
{
    if (context.arguments.size() != 1)
        return complain(UsageError, QStringLiteral("load needs exactly one FILE"));
    const QString fileName = context.arguments.first();
    int exitCode = Success;
    const std::optional<Profile> profile = loadProfile(fileName, &exitCode);
    if (!profile)
        return exitCode;

    context.readOrigin = HistoryEntry::Origin::BeforeLoad;
    const Reading reading = openAndReadWhole(context);
    if (!reading.reply)
        return reading.exitCode;
    const ProfileFile::Result backup = ProfileFile::createBackup(
        fileName == QLatin1StringView("-") ? QStringLiteral("stdin") : fileName,
        QDateTime::currentDateTimeUtc(), controllerProfile(reading.values()).toJson(), interrupted);
    if (!backup)
        return complain(ControllerFailure, QStringLiteral("cannot keep a backup: %1; nothing "
                                                          "was sent")
                                               .arg(backup.error));
    context.progress.backupKept(backup.fileName);
    std::printf("previous values kept in %s\n", qPrintable(backup.fileName));
    std::fflush(stdout);
    return sendProfile(context, reading, *profile, fileName);
}

// Sends every value of the profile, verifies them and, with --write, writes them to flash.
int sendProfile(Context &context, const Reading &reading, const Profile &profile,
                const QString &sourceName)
{
    nameOutOfRangeValues(profile);
    QByteArray lines;
    for (const Parameter &parameter : parameterTable())
        lines += setParameterLine(parameter, profile.wireValues[parameter.reportPosition]);
    const QStringList changed = differences(reading.values(), profile.wireValues);
    const QString sent =
        QStringLiteral("the values of %1 (%2)")
            .arg(sourceName, changed.isEmpty() ? QStringLiteral("the same as before")
                                               : QStringLiteral("changed: ") +
                                                     changed.join(QStringLiteral(", ")));
    if (const int verified =
            sendAndVerify(*reading.session, context, lines, profile.wireValues, {sent});
        verified != Success)
        return verified;
    std::printf("loaded and verified\n");
    if (context.isSet("write")) {
        if (const int written = writeToFlash(*reading.session, context); written != Success)
            return written;
        std::printf("written to flash\n");
    }
    return Success;
}

// As diff(1): 0 the same, 1 different (or not comparable: the report is not whole numbers),
// 2 trouble.
int diffCommand(Context &context)
{
    if (context.arguments.size() != 1)
        return complain(UsageError, QStringLiteral("diff needs exactly one FILE"));
    int exitCode = Success;
    const std::optional<Profile> profile = loadProfile(context.arguments.first(), &exitCode);
    if (!profile)
        return exitCode;
    // A report that is not whole numbers cannot be shown equal to any profile.
    const Reading reading = openAndReadWhole(context, UsageError, Different);
    if (!reading.reply)
        return reading.exitCode;
    const QStringList lines = differences(reading.values(), profile->wireValues);
    if (lines.isEmpty()) {
        std::printf("no differences\n");
        return Success;
    }
    std::printf("controller -> file\n%s\n", qPrintable(lines.join(u'\n')));
    return Different;
}

// What changed against the next older entry on the same port, as "name: from -> to".
QString changesAgainstOlder(const QList<HistoryEntry> &entries, qsizetype index)
{
    const HistoryEntry &entry = entries.at(index);
    for (qsizetype older = index + 1; older < entries.size(); ++older) {
        if (entries.at(older).port == entry.port && entries.at(older).time <= entry.time) {
            const QStringList lines = differences(entries.at(older).values, entry.values);
            return lines.isEmpty() ? QStringLiteral("no change") : lines.join(QStringLiteral(", "));
        }
    }
    return QStringLiteral("first on this port");
}

// What keeps an entry from being the newest or from being restored, for its line.
QString entryRemarks(const HistoryEntry &entry, const QDateTime &now)
{
    QString remarks;
    if (entry.isDatedInFuture(now))
        remarks += QStringLiteral("; dated in the future");
    if (const QString unusable = entry.unusableReason(); !unusable.isEmpty())
        remarks += QStringLiteral("; unusable: ") + unusable;
    return remarks;
}

QJsonObject entryJson(const HistoryEntry &entry, qsizetype number, const QDateTime &now)
{
    QJsonObject parameters;
    for (const Parameter &parameter : parameterTable())
        parameters.insert(QLatin1StringView(parameter.wireName),
                          entry.values[parameter.reportPosition]);
    const QString unusable = entry.unusableReason();
    return {{QStringLiteral("number"), number},
            {QStringLiteral("id"), entry.id},
            {QStringLiteral("time"), entry.time.toString(Qt::ISODateWithMs)},
            {QStringLiteral("port"), entry.port},
            {QStringLiteral("origin"), HistoryEntry::originKey(entry.origin)},
            {QStringLiteral("datedInFuture"), entry.isDatedInFuture(now)},
            {QStringLiteral("unusable"), unusable.isEmpty() ? QJsonValue() : unusable},
            {QStringLiteral("parameters"), parameters}};
}

// Lists the history, newest first, each entry by its id and numbered from 1 for restore.
int historyCommand(Context &context)
{
    if (!context.arguments.isEmpty())
        return unexpectedArguments(context, "history");
    const HistoryStore store;
    const HistoryStore::Listing listing = store.list();
    const QDateTime now = store.currentTime();
    for (const QString &note : listing.notes)
        std::fprintf(stderr, "gimbal-cli: %s\n", qPrintable(note));
    if (context.isSet("json")) {
        QJsonArray entries;
        for (qsizetype i = 0; i < listing.entries.size(); ++i)
            entries.append(entryJson(listing.entries.at(i), i + 1, now));
        std::printf("%s", QJsonDocument(entries).toJson().constData());
        return Success;
    }
    for (qsizetype i = 0; i < listing.entries.size(); ++i) {
        const HistoryEntry &entry = listing.entries.at(i);
        std::printf("%lld\t%s\t%s\t%s\t%s\t%s%s\n", static_cast<long long>(i + 1),
                    qPrintable(entry.id), qPrintable(entry.time.toString(Qt::ISODate)),
                    qPrintable(entry.port), qPrintable(HistoryEntry::originKey(entry.origin)),
                    qPrintable(changesAgainstOlder(listing.entries, i)),
                    qPrintable(entryRemarks(entry, now)));
    }
    return Success;
}

// The entry an argument of restore names: its id, or its number in the listing.
std::optional<HistoryEntry> chosenEntry(const QString &argument, QString *error)
{
    const HistoryStore store;
    if (HistoryStore::isEntryId(argument))
        return store.entry(argument, error);
    bool isNumber = false;
    const qsizetype number = argument.toLongLong(&isNumber);
    if (!isNumber || number < 1) {
        *error = QStringLiteral("restore needs exactly one entry, its ID or its NUMBER as history "
                                "lists them (1 is the newest)");
        return std::nullopt;
    }
    const HistoryStore::Listing listing = store.list();
    if (number > listing.entries.size()) {
        *error = QCoreApplication::translate("gimbal-cli",
                                             "the history has no entry %1 (it has "
                                             "%n)",
                                             nullptr, int(listing.entries.size()))
                     .arg(number);
        return std::nullopt;
    }
    return listing.entries.at(number - 1);
}

QString entryName(const HistoryEntry &entry)
{
    return QStringLiteral("history entry %1 (%2 on %3)")
        .arg(entry.id, entry.time.toString(Qt::ISODate), entry.port);
}

// Puts an entry of the history back as load puts back a file; the history keeps what the
// controller held before, as load keeps a backup file. The entry is named before anything is
// sent: a number counts from the newest, which another program may have added meanwhile.
int restoreCommand(Context &context)
{
    QString error;
    const std::optional<HistoryEntry> entry = context.arguments.size() == 1
                                                  ? chosenEntry(context.arguments.first(), &error)
                                                  : chosenEntry(QString(), &error);
    if (!entry)
        return complain(UsageError, error + QStringLiteral("; nothing was sent"));
    if (const QString unusable = entry->unusableReason(); !unusable.isEmpty())
        return complain(UsageError, QStringLiteral("%1 cannot be restored: %2; nothing was sent")
                                        .arg(entryName(*entry), unusable));
    std::printf("restoring %s\n", qPrintable(entryName(*entry)));
    std::fflush(stdout);
    Profile profile = Profile::fromController(entry->values);
    profile.saved = entry->time;

    context.readOrigin = HistoryEntry::Origin::BeforeLoad;
    const Reading reading = openAndReadWhole(context);
    if (!reading.reply)
        return reading.exitCode;
    if (!reading.keptInHistory)
        return complain(ControllerFailure, QStringLiteral("cannot keep the controller's values "
                                                          "in the history; nothing was sent"));
    std::printf("previous values kept in the history\n");
    std::fflush(stdout);
    const int restored = sendProfile(context, reading, profile, entryName(*entry));
    if (restored == Success)
        std::printf("restored %s\n", qPrintable(entryName(*entry)));
    return restored;
}

// Opening a port resets many devices, so only USB adapters nobody holds are tried, and only
// when asked.
int findControllerCommand(Context &context)
{
    if (!context.arguments.isEmpty())
        return unexpectedArguments(context, "find");
    int exitCode = Success;
    if (!openTrafficLog(context, &exitCode))
        return exitCode;
    ControllerFinder finder;
    finder.setPortTimeout(context.timeoutSeconds * 1000);
    finder.setTrafficLog(context.trafficLog.get());
    int tried = 0;
    QObject::connect(&finder, &ControllerFinder::probing,
                     [&tried](const QString &port, int index, int count) {
                         tried = count;
                         std::fprintf(stderr, "gimbal-cli: trying %s (%d of %d)...\n",
                                      qPrintable(port), index, count);
                     });
    QObject::connect(
        &finder, &ControllerFinder::portResult,
        [](const QString &port, ControllerFinder::PortOutcome outcome, const QString &detail) {
            if (outcome == ControllerFinder::PortOutcome::Answered)
                std::fprintf(stderr, "gimbal-cli: %s: answered\n", qPrintable(port));
            else if (outcome != ControllerFinder::PortOutcome::Cancelled)
                std::fprintf(stderr, "gimbal-cli: %s: %s\n", qPrintable(port), qPrintable(detail));
        });
    const QList<PortDescription> candidates = portChoices(context.givenPorts, describedPorts());
    finder.start(candidates);
    // Each port is bounded by the finder itself; this only keeps a stuck system from hanging.
    waitForSignal(&finder, &ControllerFinder::finished,
                  QDeadlineTimer(qint64(candidates.size() + 1) * context.timeoutSeconds * 3000));
    finder.cancel();
    if (interrupted())
        return ControllerFailure;
    const QList<PortDescription> found = finder.found();
    for (const PortDescription &port : found)
        std::printf("%s\t%s\n", qPrintable(port.name), qPrintable(listed(port.facts())));
    if (!found.isEmpty())
        return Success;
    if (tried == 0)
        return complain(ControllerFailure, QStringLiteral("no port to try: no USB serial adapter "
                                                          "is free (name one with --port)"));
    return complain(
        ControllerFailure,
        QStringLiteral("no controller answered on the %1 tried")
            .arg(tried == 1 ? QStringLiteral("port") : QStringLiteral("%1 ports").arg(tried)));
}

struct Command
{
    const char *name;
    const char *synopsis;
    const char *description;
    int (*run)(Context &);
    bool needsPort;
};

const Command commands[] = {
    {"ports", "ports [--json]", "List the serial ports, what each is and whether you may use it.",
     listPorts, false},
    {"find", "find", "Name the port a controller answers on (opens ports: see find --help).",
     findControllerCommand, false},
    {"read", "read [--json|--explain]", "Print the controller's parameters.", readCommand, true},
    {"set", "set NAME=VALUE... [--write]",
     "Change parameters, in the window's units; --write verifies and stores them.", setCommand,
     true},
    {"write", "write [--verify]",
     "Store the parameters in flash; --verify reopens the port and reads them back.", writeCommand,
     true},
    {"calibrate", "calibrate", "Run the sensor calibration.", calibrateCommand, true},
    {"save", "save FILE", "Save the parameters as a profile.", saveCommand, true},
    {"load", "load FILE [--write]", "Send a profile, keeping a backup, and verify it.", loadCommand,
     true},
    {"diff", "diff FILE", "Compare the controller with a profile (exit 1: they differ).",
     diffCommand, true},
    {"history", "history [--json]", "List the values read before, newest first.", historyCommand,
     false},
    {"restore", "restore ID|N [--write]",
     "Send a history entry (by its id, or N from the newest), keeping the current values in the "
     "history, and verify it.",
     restoreCommand, true},
    {"help", "help [NAME]", "Explain a parameter (all of them without NAME).", helpCommand, false},
};

const Command *findCommand(const QString &name)
{
    for (const Command &command : commands) {
        if (name == QLatin1StringView(command.name))
            return &command;
    }
    return nullptr;
}

QString commandSummary()
{
    QString summary = QStringLiteral("Commands:\n");
    for (const Command &command : commands)
        summary += QStringLiteral("  %1  %2\n")
                       .arg(QString::fromLatin1(command.synopsis).leftJustified(20))
                       .arg(QLatin1StringView(command.description));
    return summary;
}

} // namespace

int main(int argc, char *argv[])
{
    PortLockSweeper::start();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("gimbal-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(GIMBAL_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Reads, changes, saves and calibrates a gimbal controller.\n") +
        commandSummary() +
        QStringLiteral("Exit codes: 0 success, 1 the port, the controller or a file write "
                       "failed, 2 bad usage or a refused file; diff: 0 same, 1 different, "
                       "2 trouble."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Serial port name or device path (find: "
                                                 "repeatable, tried as well)."),
                                  QStringLiteral("NAME"));
    const QCommandLineOption timeout(QStringLiteral("timeout"),
                                     QStringLiteral("How long to wait for the controller (12, "
                                                    "at most 3600; find: on each port)."),
                                     QStringLiteral("SECONDS"), QStringLiteral("12"));
    const QCommandLineOption logTraffic(QStringLiteral("log-traffic"),
                                        QStringLiteral("Record every byte sent and received."),
                                        QStringLiteral("FILE"));
    parser.addOptions({port, timeout, logTraffic});
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("What to do."));
    parser.parse(QCoreApplication::arguments());

    const QStringList positional = parser.positionalArguments();
    const Command *command = positional.isEmpty() ? nullptr : findCommand(positional.first());
    if (command) {
        parser.clearPositionalArguments();
        parser.addPositionalArgument(QLatin1StringView(command->name),
                                     QLatin1StringView(command->description),
                                     QLatin1StringView(command->synopsis));
        if (qstrcmp(command->name, "read") == 0) {
            parser.addOption({QStringLiteral("json"), QStringLiteral("Print a profile document.")});
            parser.addOption(
                {QStringLiteral("explain"), QStringLiteral("Also say what each parameter does.")});
        }
        if (qstrcmp(command->name, "ports") == 0 || qstrcmp(command->name, "history") == 0)
            parser.addOption({QStringLiteral("json"), QStringLiteral("Print a JSON array.")});
        if (qstrcmp(command->name, "find") == 0)
            parser.setApplicationDescription(
                parser.applicationDescription() +
                QStringLiteral(
                    "\n\nfind opens each USB serial adapter in turn, asks for a report as read "
                    "does and closes it again; it prints the ports that answered (exit 0) or "
                    "says that none did (exit 1). Opening a port resets many boards and other "
                    "devices (3D printers, Arduinos), so find only runs when asked, skips "
                    "built-in serial ports and ports another program holds, and tries each "
                    "--port given as well. --timeout bounds the wait on each port."));
        if (qstrcmp(command->name, "write") == 0)
            parser.addOption(
                {QStringLiteral("verify"),
                 QStringLiteral("Reopen the port afterwards, read back and compare.")});
        if (qstrcmp(command->name, "set") == 0)
            parser.addOption({QStringLiteral("write"),
                              QStringLiteral("Verify by reading back, then store in flash.")});
        if (qstrcmp(command->name, "load") == 0 || qstrcmp(command->name, "restore") == 0)
            parser.addOption({QStringLiteral("write"),
                              QStringLiteral("Also store in flash after a clean verify.")});
    }
    if (!parser.parse(QCoreApplication::arguments()))
        return complain(UsageError, parser.errorText());
    // Printed here rather than by the parser, which shows a message box on Windows when it
    // finds no console window (under Wine, or started from another program).
    if (parser.isSet(help))
        return printAndSucceed(parser.helpText());
    if (parser.isSet(version))
        return printAndSucceed(QStringLiteral("%1 %2\n").arg(
            QCoreApplication::applicationName(), QCoreApplication::applicationVersion()));
    if (!command)
        return complain(
            UsageError,
            positional.isEmpty()
                ? QStringLiteral("no command given; see --help")
                : QStringLiteral("unknown command '%1'; see --help").arg(positional.first()));

    Context context;
    context.parser = &parser;
    context.arguments = parser.positionalArguments().mid(1);
    context.port = parser.value(port);
    context.givenPorts = parser.values(port);
    bool ok = false;
    context.timeoutSeconds = parser.value(timeout).toInt(&ok);
    if (!ok || context.timeoutSeconds <= 0 || context.timeoutSeconds > MaxTimeoutSeconds)
        return complain(UsageError,
                        QStringLiteral("--timeout takes a whole number of seconds from 1 to %1")
                            .arg(MaxTimeoutSeconds));
    if (command->needsPort && context.port.isEmpty())
        return complain(UsageError, QStringLiteral("%1 needs --port NAME (see 'gimbal-cli ports')")
                                        .arg(QLatin1StringView(command->name)));
    context.trafficLogName = parser.value(logTraffic);
    if (parser.isSet(logTraffic) && context.trafficLogName.isEmpty())
        return complain(UsageError, QStringLiteral("--log-traffic needs a file name"));

    InterruptWatch interruptWatch;
    const int exitCode = command->run(context);
    if (const int signalNumber = InterruptWatch::pendingSignal(); signalNumber != 0) {
        std::fflush(stdout);
        std::fprintf(stderr, "gimbal-cli: %s\n", qPrintable(context.progress.interruptionReport()));
        return 128 + signalNumber;
    }
    // An incomplete log was already reported; a command that succeeded says so by its code.
    if (exitCode == Success && context.trafficLog && context.trafficLog->hasFailed())
        return ControllerFailure;
    return exitCode;
}

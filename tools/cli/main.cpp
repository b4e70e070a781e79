// SPDX-License-Identifier: GPL-3.0-or-later
// gimbal-cli: read, change, save, compare, restore and calibrate a gimbal controller's
// parameters from the command line, with the same codec and serial link as the window.
#include "boxvalueparser.h"
#include "commandlines.h"
#include "commandprogress.h"
#include "controllersession.h"
#include "interruptwatch.h"
#include "portdiagnosis.h"
#include "profile.h"
#include "profilefile.h"
#include "trafficlog.h"
#include "valuedifferences.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QSerialPortInfo>

#include <cstdio>
#include <memory>

using namespace Protocol;

namespace {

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

struct Context
{
    QString port;
    int timeoutSeconds = 12;
    QString trafficLogName;
    std::unique_ptr<TrafficLog> trafficLog;
    QStringList arguments;
    QCommandLineParser *parser = nullptr;
    CommandProgress progress;

    QDeadlineTimer deadline() const { return QDeadlineTimer(qint64(timeoutSeconds) * 1000); }
    bool isSet(const char *option) const { return parser->isSet(QLatin1StringView(option)); }
};

// An open session and the parameters it read; without values, exitCode says why.
struct Reading
{
    std::unique_ptr<ControllerSession> session;
    std::optional<Reply> reply;
    int exitCode = Success;

    WireValues values() const { return reply->wireValues(); }
};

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
    reading.session = std::make_unique<ControllerSession>(context.port, context.trafficLog.get());
    if (!reading.session->open()) {
        reading.exitCode = complain(failureCode, reading.session->errorString());
        return reading;
    }
    // Opening the port may restart the controller: nothing is sent until it answers.
    reading.reply = reading.session->readParameters(context.deadline());
    if (!reading.reply)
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

int listPorts(Context &context)
{
    if (!context.arguments.isEmpty())
        return unexpectedArguments(context, "ports");
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    if (ports.isEmpty())
        std::printf("no serial ports found\n");
    for (const QSerialPortInfo &port : ports) {
        const QString ids = port.hasVendorIdentifier()
                                ? QStringLiteral("%1:%2")
                                      .arg(port.vendorIdentifier(), 4, 16, QLatin1Char('0'))
                                      .arg(port.productIdentifier(), 4, 16, QLatin1Char('0'))
                                : QStringLiteral("-");
        std::printf("%s\t%s\t%s\t%s\t%s\t%s\n", qPrintable(port.portName()),
                    qPrintable(port.systemLocation()), qPrintable(port.description()),
                    qPrintable(port.manufacturer()), qPrintable(ids),
                    qPrintable(port.serialNumber()));
        if (const QString problem = PortDiagnosis::accessProblem(port.systemLocation());
            !problem.isEmpty())
            std::printf("    %s\n", qPrintable(problem));
        if (const QList<PortDiagnosis::Holder> holders =
                PortDiagnosis::holdersOf(port.systemLocation());
            !holders.isEmpty())
            std::printf("    in use by %s\n", qPrintable(PortDiagnosis::describeHolders(holders)));
    }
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
    }
    return Success;
}

// Sends the lines, then reads back until the controller shows `expected`.
int sendAndVerify(ControllerSession &session, Context &context, const QByteArray &lines,
                  const WireValues &expected, const QStringList &changes)
{
    context.progress.changesSent(changes);
    session.send(lines);
    const ControllerSession::Verification verification =
        session.verify(expected, context.deadline());
    if (verification.matched)
        return Success;
    if (!verification.seen)
        return complain(ControllerFailure, QStringLiteral("%1 within %2 s")
                                               .arg(session.errorString())
                                               .arg(context.timeoutSeconds));
    return complain(ControllerFailure,
                    QStringLiteral("the controller did not take: ") +
                        differences(*verification.seen, expected).join(QStringLiteral(", ")));
}

// Sends the write to flash and waits until the controller answers a later request: it handles
// lines in order, so the write has been done before the port is closed (closing or reopening
// may restart the board).
int writeToFlash(ControllerSession &session, Context &context)
{
    context.progress.flashWriteSent();
    session.send(WriteToFlashLine);
    if (session.readParameters(context.deadline())) {
        context.progress.flashWriteConfirmed();
        return Success;
    }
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
    const bool answeredAtOnce = before.session->requestsForLastRead() == 1;
    if (const int written = writeToFlash(*before.session, context); written != Success)
        return written;
    if (!context.isSet("verify"))
        return Success;
    if (!answeredAtOnce)
        std::fprintf(stderr,
                     "gimbal-cli: the controller did not answer at once; if opening the port "
                     "restarted it, changes made earlier without --write were lost before this "
                     "write, and these values were written:\n");
    // Reopening restarts a board that resets on open: it then shows what its flash holds.
    before.session->close();
    const Reading after = openAndRead(context);
    if (!after.reply)
        return after.exitCode;
    const QStringList changed = differences(before.values(), after.values());
    if (!changed.isEmpty())
        return complain(ControllerFailure,
                        QStringLiteral("after reopening the port the controller holds other "
                                       "values than were written: ") +
                            changed.join(QStringLiteral(", ")));
    printParameters(after.values());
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
    if (!reading.session->calibrate(context.deadline()))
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
    const Reading reading = openAndRead(context);
    if (!reading.reply)
        return reading.exitCode;
    int exitCode = Success;
    if (!reportIsWhole(reading, ControllerFailure, &exitCode))
        return exitCode;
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

int loadCommand(Context &context)
{
    if (context.arguments.size() != 1)
        return complain(UsageError, QStringLiteral("load needs exactly one FILE"));
    const QString fileName = context.arguments.first();
    int exitCode = Success;
    const std::optional<Profile> profile = loadProfile(fileName, &exitCode);
    if (!profile)
        return exitCode;

    const Reading reading = openAndRead(context);
    if (!reading.reply)
        return reading.exitCode;
    if (!reportIsWhole(reading, ControllerFailure, &exitCode))
        return exitCode;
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

    nameOutOfRangeValues(*profile);
    QByteArray lines;
    for (const Parameter &parameter : parameterTable())
        lines += setParameterLine(parameter, profile->wireValues[parameter.reportPosition]);
    const QStringList changed = differences(reading.values(), profile->wireValues);
    const QString sent =
        QStringLiteral("the values of %1 (%2)")
            .arg(fileName, changed.isEmpty()
                               ? QStringLiteral("the same as before")
                               : QStringLiteral("changed: ") + changed.join(QStringLiteral(", ")));
    if (const int verified =
            sendAndVerify(*reading.session, context, lines, profile->wireValues, {sent});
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
    const Reading reading = openAndRead(context, UsageError);
    if (!reading.reply)
        return reading.exitCode;
    // A report that is not whole numbers cannot be shown equal to any profile.
    if (!reportIsWhole(reading, Different, &exitCode))
        return exitCode;
    const QStringList lines = differences(reading.values(), profile->wireValues);
    if (lines.isEmpty()) {
        std::printf("no differences\n");
        return Success;
    }
    std::printf("controller -> file\n%s\n", qPrintable(lines.join(u'\n')));
    return Different;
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
    {"ports", "ports", "List the serial ports and whether you may use them.", listPorts, false},
    {"read", "read [--json]", "Print the controller's parameters.", readCommand, true},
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
                                  QStringLiteral("Serial port name or device path."),
                                  QStringLiteral("NAME"));
    const QCommandLineOption timeout(QStringLiteral("timeout"),
                                     QStringLiteral("How long to wait for the controller (12)."),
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
        if (qstrcmp(command->name, "read") == 0)
            parser.addOption({QStringLiteral("json"), QStringLiteral("Print a profile document.")});
        if (qstrcmp(command->name, "write") == 0)
            parser.addOption(
                {QStringLiteral("verify"),
                 QStringLiteral("Reopen the port afterwards, read back and compare.")});
        if (qstrcmp(command->name, "set") == 0)
            parser.addOption({QStringLiteral("write"),
                              QStringLiteral("Verify by reading back, then store in flash.")});
        if (qstrcmp(command->name, "load") == 0)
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
    bool ok = false;
    context.timeoutSeconds = parser.value(timeout).toInt(&ok);
    if (!ok || context.timeoutSeconds <= 0)
        return complain(UsageError, QStringLiteral("--timeout takes a whole number of seconds"));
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

// gimbal-cli: read, change, save, compare, restore and calibrate a gimbal controller's
// parameters from the command line, with the same codec and serial link as the window.
#include "boxvalueparser.h"
#include "commandlines.h"
#include "controllersession.h"
#include "profile.h"
#include "trafficlog.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QSerialPortInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#ifdef Q_OS_UNIX
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Protocol;

namespace {

enum ExitCode
{
    Success = 0,
    ControllerFailure = 1,
    UsageError = 2
};

int complain(ExitCode code, const QString &message)
{
    std::fprintf(stderr, "gimbal-cli: %s\n", qPrintable(message));
    return code;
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
    for (const Parameter &parameter : parameterTable()) {
        const int i = parameter.reportPosition;
        if (from[i] != to[i])
            lines.append(QStringLiteral("%1: %2 -> %3")
                             .arg(QLatin1StringView(parameter.wireName))
                             .arg(from[i])
                             .arg(to[i]));
    }
    return lines;
}

struct Context
{
    QString port;
    int timeoutSeconds = 12;
    std::unique_ptr<TrafficLog> trafficLog;
    QStringList arguments;
    QCommandLineParser *parser = nullptr;

    QDeadlineTimer deadline() const { return QDeadlineTimer(qint64(timeoutSeconds) * 1000); }
};

std::unique_ptr<ControllerSession> openSession(Context &context, int *exitCode)
{
    auto session = std::make_unique<ControllerSession>(context.port, context.trafficLog.get());
    if (!session->open()) {
        *exitCode = complain(ControllerFailure,
                             QStringLiteral("%1: %2").arg(context.port, session->errorString()));
        return nullptr;
    }
    return session;
}

std::optional<WireValues> readOrComplain(ControllerSession &session, Context &context,
                                         int *exitCode)
{
    std::optional<WireValues> values = session.readParameters(context.deadline());
    if (!values)
        *exitCode = complain(ControllerFailure, QStringLiteral("%1 within %2 s")
                                                    .arg(session.errorString())
                                                    .arg(context.timeoutSeconds));
    return values;
}

// An open session and the parameters it read; without values, exitCode says why.
struct Reading
{
    std::unique_ptr<ControllerSession> session;
    std::optional<WireValues> values;
    int exitCode = Success;
};

Reading openAndRead(Context &context)
{
    Reading reading;
    reading.session = openSession(context, &reading.exitCode);
    if (reading.session)
        reading.values = readOrComplain(*reading.session, context, &reading.exitCode);
    return reading;
}

#ifdef Q_OS_UNIX
// Why this user cannot use a port, with the usual fix, or nothing when it can.
QString accessProblem(const QString &path)
{
    if (::access(QFile::encodeName(path).constData(), R_OK | W_OK) == 0)
        return {};
    const QString reason = QString::fromLocal8Bit(std::strerror(errno));
    struct stat status = {};
    QString group = QStringLiteral("dialout");
    if (::stat(QFile::encodeName(path).constData(), &status) == 0) {
        if (const struct group *owner = ::getgrgid(status.st_gid))
            group = QString::fromLocal8Bit(owner->gr_name);
    }
    return QStringLiteral("    not readable and writable by you (%1); fix: sudo usermod -aG %2 "
                          "$USER, then log out and in again")
        .arg(reason, group);
}
#endif

int listPorts(Context &)
{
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
#ifdef Q_OS_UNIX
        const QString problem = accessProblem(port.systemLocation());
        if (!problem.isEmpty())
            std::printf("%s\n", qPrintable(problem));
#endif
    }
    return Success;
}

int readCommand(Context &context)
{
    const Reading reading = openAndRead(context);
    if (!reading.values)
        return reading.exitCode;
    if (context.parser->isSet(QStringLiteral("json"))) {
        const Profile profile{*reading.values, QDateTime::currentDateTimeUtc()};
        std::printf("%s", profile.toJson().constData());
    } else {
        printParameters(*reading.values);
    }
    return Success;
}

int setCommand(Context &context)
{
    if (context.arguments.isEmpty())
        return complain(UsageError, QStringLiteral("set needs at least one NAME=VALUE"));
    QByteArray lines;
    for (const QString &argument : context.arguments) {
        QString error;
        const std::optional<ParameterAssignment> assignment = parseAssignment(argument, &error);
        if (!assignment)
            return complain(UsageError, error + QStringLiteral("; nothing was sent"));
        lines += setParameterLine(*assignment->parameter, assignment->wireValue);
    }
    // Opening the port may restart the controller: send only once it answers.
    const Reading reading = openAndRead(context);
    if (!reading.values)
        return reading.exitCode;
    reading.session->send(lines);
    return Success;
}

int writeCommand(Context &context)
{
    const Reading before = openAndRead(context);
    if (!before.values)
        return before.exitCode;
    before.session->send(WriteToFlashLine);
    if (!context.parser->isSet(QStringLiteral("verify")))
        return Success;
    int exitCode = Success;
    const std::optional<WireValues> after = readOrComplain(*before.session, context, &exitCode);
    if (!after)
        return exitCode;
    const QStringList changed = differences(*before.values, *after);
    if (!changed.isEmpty())
        return complain(ControllerFailure, QStringLiteral("parameters changed while writing: ") +
                                               changed.join(QStringLiteral(", ")));
    std::printf("written and verified\n");
    return Success;
}

int calibrateCommand(Context &context)
{
    const Reading reading = openAndRead(context);
    if (!reading.values)
        return reading.exitCode;
    std::printf("calibrating, keep the gimbal still...\n");
    std::fflush(stdout);
    if (!reading.session->calibrate(context.deadline()))
        return complain(ControllerFailure, reading.session->errorString());
    std::printf("calibrated\n");
    return Success;
}

int saveCommand(Context &context)
{
    if (context.arguments.size() != 1)
        return complain(UsageError, QStringLiteral("save needs exactly one FILE"));
    const Reading reading = openAndRead(context);
    if (!reading.values)
        return reading.exitCode;
    QString error;
    const Profile profile{*reading.values, QDateTime::currentDateTimeUtc()};
    if (!profile.save(context.arguments.first(), &error))
        return complain(UsageError, error);
    return Success;
}

int loadCommand(Context &context)
{
    if (context.arguments.size() != 1)
        return complain(UsageError, QStringLiteral("load needs exactly one FILE"));
    const QString fileName = context.arguments.first();
    QString error;
    const std::optional<Profile> profile = Profile::load(fileName, &error);
    if (!profile)
        return complain(UsageError, error + QStringLiteral("; nothing was sent"));

    const Reading reading = openAndRead(context);
    if (!reading.values)
        return reading.exitCode;
    const WireValues &current = *reading.values;
    ControllerSession &session = *reading.session;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString backup = QStringLiteral("%1.before-%2.json")
                               .arg(fileName, now.toString(QStringLiteral("yyyyMMdd-HHmmss")));
    if (!Profile{current, now}.save(backup, &error))
        return complain(ControllerFailure, error + QStringLiteral("; nothing was sent"));
    std::printf("previous values kept in %s\n", qPrintable(backup));

    QByteArray lines;
    for (const Parameter &parameter : parameterTable())
        lines += setParameterLine(parameter, profile->wireValues[parameter.reportPosition]);
    session.send(lines);
    int exitCode = Success;
    const std::optional<WireValues> after = readOrComplain(session, context, &exitCode);
    if (!after)
        return exitCode;
    const QStringList mismatches = differences(profile->wireValues, *after);
    if (!mismatches.isEmpty())
        return complain(ControllerFailure, QStringLiteral("the controller did not take: ") +
                                               mismatches.join(QStringLiteral(", ")));
    std::printf("loaded and verified\n");
    if (context.parser->isSet(QStringLiteral("write"))) {
        session.send(WriteToFlashLine);
        std::printf("written to flash\n");
    }
    return Success;
}

int diffCommand(Context &context)
{
    if (context.arguments.size() != 1)
        return complain(UsageError, QStringLiteral("diff needs exactly one FILE"));
    QString error;
    const std::optional<Profile> profile = Profile::load(context.arguments.first(), &error);
    if (!profile)
        return complain(UsageError, error);
    const Reading reading = openAndRead(context);
    if (!reading.values)
        return reading.exitCode;
    const QStringList lines = differences(*reading.values, profile->wireValues);
    std::printf("%s\n", lines.isEmpty() ? "no differences"
                                        : qPrintable(QStringLiteral("controller -> file\n") +
                                                     lines.join(u'\n')));
    return Success;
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
    {"set", "set NAME=VALUE...", "Change parameters, in the window's units.", setCommand, true},
    {"write", "write [--verify]", "Store the parameters in the controller's flash.", writeCommand,
     true},
    {"calibrate", "calibrate", "Run the sensor calibration.", calibrateCommand, true},
    {"save", "save FILE", "Save the parameters as a profile.", saveCommand, true},
    {"load", "load FILE [--write]", "Send a profile, keeping a backup, and verify it.", loadCommand,
     true},
    {"diff", "diff FILE", "Compare the controller with a profile.", diffCommand, true},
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
        QStringLiteral("Exit codes: 0 success, 1 the port or the controller "
                       "failed, 2 bad usage or a bad file."));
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
            parser.addOption({QStringLiteral("verify"),
                              QStringLiteral("Read back afterwards and report any change.")});
        if (qstrcmp(command->name, "load") == 0)
            parser.addOption({QStringLiteral("write"),
                              QStringLiteral("Also store in flash after a clean verify.")});
    }
    if (!parser.parse(QCoreApplication::arguments()))
        return complain(UsageError, parser.errorText());
    if (parser.isSet(help))
        parser.showHelp(Success);
    if (parser.isSet(version))
        parser.showVersion();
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
    if (parser.isSet(logTraffic)) {
        context.trafficLog = std::make_unique<TrafficLog>(parser.value(logTraffic));
        if (!context.trafficLog->open())
            return complain(UsageError, QStringLiteral("cannot write the traffic log: %1")
                                            .arg(context.trafficLog->errorString()));
    }
    return command->run(context);
}

// SPDX-License-Identifier: GPL-3.0-or-later
// gimbal-cli: read, change, save, compare, restore and calibrate a gimbal controller's
// parameters from the command line, with the same codec and serial link as the window. This
// file parses the command line; the commands are rows of commandtable.cpp.
#include "commandtable.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

// Longer than any controller takes to answer, and short enough for every wait built on it.
constexpr int MaxTimeoutSeconds = 3600;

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
    // The first parse finds the command, whose own options the second one accepts.
    QStringList arguments = QCoreApplication::arguments();
    parser.parse(arguments);
    const QStringList positional = parser.positionalArguments();
    const Command *command = positional.isEmpty() ? nullptr : findCommand(positional.first());
    if (command) {
        describeCommand(parser, *command);
        arguments = command->withTextMarked(
            arguments, {QStringLiteral("h"), QStringLiteral("?"), QStringLiteral("help"),
                        QStringLiteral("help-all"), QStringLiteral("v"), QStringLiteral("version"),
                        port.names().constFirst(), timeout.names().constFirst(),
                        logTraffic.names().constFirst()});
    }
    if (!parser.parse(arguments))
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
    const int exitCode = runCommand(*command, context);
    if (const int signalNumber = InterruptWatch::pendingSignal(); signalNumber != 0) {
        std::fflush(stdout);
        std::fprintf(stderr, "gimbal-cli: %s\n", qPrintable(context.progress.interruptionReport()));
        return 128 + signalNumber;
    }
    // An incomplete log was already reported; a command that succeeded says so by its code.
    if (exitCode == Success && context.trafficLog && context.trafficLog->hasFailed())
        return exitCodeFor(Failure::Kind::FileSystemError);
    return exitCode;
}

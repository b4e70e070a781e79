// SPDX-License-Identifier: GPL-3.0-or-later
#include "pseudoterminal.h"
#include "replysender.h"
#include "simulatedcontroller.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The handler writes to [1] and the event loop watches [0]. They are global because a signal
// handler receives nothing but the signal's number.
int signalPipe[2] = {-1, -1};

// Runs in signal context, where Qt must not be called; write() is among the few functions allowed
// there. One byte is enough to wake the notifier, and its value is not looked at.
void onTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto ignored = ::write(signalPipe[1], &byte, 1);
}

// SIGINT and SIGTERM end the event loop, so the program exits 0 through the normal path.
bool quitOnTerminationSignals(QCoreApplication &app)
{
    // The pair must exist before the handlers are installed, or an early signal would write to
    // descriptor -1.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return false;
    // Works only through the event loop. A signal that arrives before exec() is not lost: its byte
    // waits in the socket and ends the loop as soon as it starts.
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    // Zeroed, so SA_RESTART is not set and a signal can interrupt a system call with EINTR; the
    // read and write loops of PseudoTerminal try again in that case.
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    return ::sigaction(SIGINT, &action, nullptr) == 0 &&
           ::sigaction(SIGTERM, &action, nullptr) == 0;
}

// Every number the simulator takes lies between 0 and a stated maximum; the first that does not
// is named.
int intValue(const QCommandLineParser &parser, const QCommandLineOption &option, int maximum,
             QString *refused)
{
    // With a maximum of 1000, "1000" passes while "1001", "-1" and "ten" are refused. The value is
    // returned even then, so the caller must look at `refused` before using it. A reason already
    // there is kept, which lets main read all options first and test once.
    bool valid = false;
    const int value = parser.value(option).toInt(&valid);
    if ((!valid || value < 0 || value > maximum) && refused->isEmpty())
        *refused = QStringLiteral("--%1 takes a whole number from 0 to %2")
                       .arg(option.names().constFirst())
                       .arg(maximum);
    return value;
}

// The help texts below repeat these three limits as plain digits, so a change here has to be made
// there too.
constexpr int MaxMilliseconds = 600000;
constexpr int MaxPieceBytes = 4096;
constexpr int MaxIgnoredReads = 1000;

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("gimbal-sim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(GIMBAL_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Acts as a gimbal controller on a new pseudo-terminal. Prints the device path on the "
        "first line of stdout and serves until SIGINT or SIGTERM."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption state(QStringLiteral("state"),
                                   QStringLiteral("Load parameters from FILE; VMW saves them."),
                                   QStringLiteral("FILE"));
    const QCommandLineOption logOption(QStringLiteral("log"),
                                       QStringLiteral("Log every received line to FILE."),
                                       QStringLiteral("FILE"));
    const QCommandLineOption lf(QStringLiteral("lf"),
                                QStringLiteral("End replies with LF instead of CR LF."));
    const QCommandLineOption ackDelay(
        QStringLiteral("ack-delay"),
        QStringLiteral("Calibration answer delay (default 1000, at most "
                       "600000)."),
        QStringLiteral("MS"), QStringLiteral("1000"));
    const QCommandLineOption piece(
        QStringLiteral("piece"),
        QStringLiteral("Deliver replies in pieces of N bytes (at most 4096)."), QStringLiteral("N"),
        QStringLiteral("0"));
    const QCommandLineOption gap(QStringLiteral("gap"),
                                 QStringLiteral("Gap between pieces (default 0, at most 600000)."),
                                 QStringLiteral("MS"), QStringLiteral("0"));
    const QCommandLineOption ignoreReads(
        QStringLiteral("ignore-reads"),
        QStringLiteral("Leave the first N read-back requests unanswered, like a controller "
                       "that is still starting (at most 1000)."),
        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption silent(QStringLiteral("silent"), QStringLiteral("Never answer."));
    const QCommandLineOption lateMs(
        QStringLiteral("late-ms"),
        QStringLiteral("Answer each read MS late, with the values as they were when asked (at "
                       "most 600000)."),
        QStringLiteral("MS"), QStringLiteral("0"));
    const QCommandLineOption resetOnOpen(
        QStringLiteral("reset-on-open"),
        QStringLiteral("Restart at every open of the device, like a board whose reset hangs on "
                       "DTR: reload the parameters from flash and ignore the line for a while."));
    const QCommandLineOption bootMs(QStringLiteral("boot-ms"),
                                    QStringLiteral("How long a restart ignores the line "
                                                   "(default 1000, at most 600000)."),
                                    QStringLiteral("MS"), QStringLiteral("1000"));
    parser.addOptions({state, logOption, lf, ackDelay, piece, gap, ignoreReads, silent, lateMs,
                       resetOnOpen, bootMs});
    // Ends the program itself for --help, --version and options it does not know, so nothing
    // further down has been opened by then.
    parser.process(app);

    QString refused;
    SimulatedController::Settings settings;
    settings.stateFile = parser.value(state);
    settings.logFile = parser.value(logOption);
    settings.lineEnd = parser.isSet(lf) ? "\n" : "\r\n";
    settings.ackDelayMs = intValue(parser, ackDelay, MaxMilliseconds, &refused);
    settings.ignoredReads = intValue(parser, ignoreReads, MaxIgnoredReads, &refused);
    settings.silent = parser.isSet(silent);
    settings.lateMs = intValue(parser, lateMs, MaxMilliseconds, &refused);
    settings.resetOnOpen = parser.isSet(resetOnOpen);
    settings.bootMs = intValue(parser, bootMs, MaxMilliseconds, &refused);
    // 0, the default, means that each reply goes out whole; the gap then has no effect, as there
    // are no pieces to separate.
    const int pieceBytes = intValue(parser, piece, MaxPieceBytes, &refused);
    const int gapMs = intValue(parser, gap, MaxMilliseconds, &refused);
    // One test covers every number read above. Refused arguments exit with 2, failures while
    // starting up with 1.
    if (!refused.isEmpty()) {
        std::fprintf(stderr, "gimbal-sim: %s\n", qPrintable(refused));
        return 2;
    }

    SimulatedController controller(settings);
    QString error;
    // Started before the terminal is opened, so a failure here leaves no device behind and prints
    // no path.
    if (!controller.start(&error)) {
        std::fprintf(stderr, "gimbal-sim: %s\n", qPrintable(error));
        return 1;
    }
    PseudoTerminal terminal;
    // Opens are watched only for --reset-on-open; otherwise the terminal holds the device end
    // itself and deviceOpened is never emitted.
    if (!terminal.open(settings.resetOnOpen)) {
        std::fprintf(stderr, "gimbal-sim: cannot open a pseudo-terminal: %s\n",
                     qPrintable(terminal.errorString()));
        return 1;
    }
    // Installed before the path is printed: whoever has read the path can already stop the
    // simulator by signal and get the normal exit.
    if (!quitOnTerminationSignals(app)) {
        std::fprintf(stderr, "gimbal-sim: cannot watch for SIGINT and SIGTERM\n");
        return 1;
    }
    ReplySender sender;
    sender.setPieces(pieceBytes, gapMs);
    // The bytes go in a circle: the terminal receives them, the controller turns them into
    // replies, the sender delays and splits those, and the terminal writes them back.
    QObject::connect(&terminal, &PseudoTerminal::received, &controller,
                     &SimulatedController::receive);
    QObject::connect(&terminal, &PseudoTerminal::deviceOpened, &controller,
                     &SimulatedController::deviceOpened);
    QObject::connect(&controller, &SimulatedController::reply, &sender, &ReplySender::send);
    // A restarted board has forgotten what it was about to say, so pending replies are dropped.
    // Slots run in the order of connection: the controller handles the open first, and a reply it
    // emits during that is cleared as well.
    if (settings.resetOnOpen)
        QObject::connect(&terminal, &PseudoTerminal::deviceOpened, &sender, &ReplySender::clear);
    QObject::connect(&sender, &ReplySender::bytesReady, &terminal, &PseudoTerminal::write);

    // Printed last, when everything is connected, because a reader may open the device as soon as
    // it sees the path.
    std::printf("%s\n", qPrintable(terminal.devicePath()));
    // Into a pipe the line would otherwise stay in the buffer while exec() runs, and a script
    // waiting for the path would hang.
    std::fflush(stdout);
    return app.exec();
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "simulationrun.h"

#include "controllersession.h"
#include "memorylink.h"
#include "runtimefolder.h"

#include <QDir>
#include <QFile>

using namespace Protocol;

namespace {

// gimbal-cli's own give-up for one command: longer than any read it does.
constexpr qint64 CliLimitMs = 120000;

// Relies on the order of Act::Kind: the kinds declared before OpenWindow need a window, and
// perform() refuses them without one. Where a new kind is put in the enum decides which side it
// falls on.
bool isWindowAct(Act::Kind kind)
{
    return kind < Act::Kind::OpenWindow;
}

} // namespace

SimulationRun::SimulationRun()
    : rules(checkers())
{
    // Set before the first window opens, so the checkers see every event of the run. The check
    // also runs while no window is open, so a checker must expect a null controller.
    simulated.time().setAfterEachEvent(
        [this] { each([this](Checker &c) { c.everyMoment(*this); }); });
    openWindow();
}

SimulationRun::~SimulationRun()
{
    // The checkers must not be called on a half-destroyed run, so the hook goes first. The
    // controller was given a plain pointer to the store and therefore goes before it.
    simulated.time().setAfterEachEvent({});
    controller.reset();
    if (store)
        store->waitForBackgroundWork();
    store.reset();
}

// --- Programs --------------------------------------------------------------------------------

void SimulationRun::openWindow()
{
    store = std::make_unique<HistoryStore>(historyFolder());
    controller = std::make_unique<Controller>(SessionPolicy::window());
    Controller *window = controller.get();
    window->setEnvironment(simulated);
    window->setHistory(store.get());
    // A new window starts with its buttons off; only the signals wired below turn them on, and
    // allows() reads these two flags.
    readEnabled = false;
    commandsEnabled = false;
    connectedBoard = nullptr;
    // As the window wires them.
    QObject::connect(window, &Controller::readBackDue, window, &Controller::read);
    QObject::connect(window, &Controller::repliesArrived, window, &Controller::handleReplies);
    // As the window renders its buttons (StatusView).
    QObject::connect(window, &Controller::stateChanged, window, [this](Controller::State state) {
        using State = Controller::State;
        // States not named here leave both flags as they were. NoAnswer and Garbled turn reading
        // on but do not touch the commands, so commands enabled earlier stay enabled.
        if (state == State::Connecting || state == State::Disconnected)
            readEnabled = commandsEnabled = false;
        if (state == State::NoAnswer || state == State::Garbled)
            readEnabled = true;
        if (state == State::Ready)
            readEnabled = commandsEnabled = true;
    });
    QObject::connect(window, &Controller::notice, window, [this](Controller::Notice kind) {
        if (kind == Controller::Notice::ValuesRead ||
            kind == Controller::Notice::CalibrationUnfinished)
            readEnabled = commandsEnabled = true;
    });
    // Connected after the button handlers above: Qt calls slots in the order they were connected,
    // so the checkers see the flags already updated for the signal they are told of.
    const auto shown = [this] { each([this](Checker &c) { c.shown(*this); }); };
    QObject::connect(window, &Controller::stateChanged, window, shown);
    QObject::connect(window, &Controller::notice, window, shown);
    QObject::connect(window, &Controller::valuesRead, window, shown);
    QObject::connect(window, &Controller::jobEnded, window, shown);
    QObject::connect(window, &Controller::flashChanged, window, shown);
    each([this](Checker &c) { c.windowStarted(*this, *controller); });
    simulated.note("a window starts");
}

// The content of each file in the runtime folder, hidden ones included, keyed by full path:
// QFile::fileName() gives back the path it was made with. restoreRuntimeFiles() looks files up by
// that same path.
QHash<QString, QByteArray> SimulationRun::runtimeFiles() const
{
    QHash<QString, QByteArray> files;
    const QDir folder(RuntimeFolder::path());
    if (RuntimeFolder::path().isEmpty())
        return files;
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden)) {
        QFile file(folder.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            files.insert(file.fileName(), file.readAll());
    }
    return files;
}

void SimulationRun::restoreRuntimeFiles(const QHash<QString, QByteArray> &files) const
{
    // An empty path makes QDir stand for the working directory, and the loop below would then
    // delete the files there.
    if (RuntimeFolder::path().isEmpty())
        return;
    const QDir folder(RuntimeFolder::path());
    // Files made since the snapshot go first, then the old contents are written back. With a
    // snapshot of a and a folder now holding a changed a and a new b, b is removed and a gets its
    // old bytes.
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden))
        if (!files.contains(folder.filePath(name)))
            QFile::remove(folder.filePath(name));
    for (auto it = files.begin(); it != files.end(); ++it) {
        QFile file(it.key());
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(it.value());
    }
}

// A kill leaves the files as they were at that moment: whatever the objects write as they go
// is put back.
void SimulationRun::endWindow(bool killed)
{
    if (!controller)
        return;
    simulated.note(killed ? "the window is killed" : "the window is closed");
    each([this](Checker &c) { c.windowEnding(*this); });
    // Taken while the controller is still whole, because both disconnecting and destroying it may
    // write. The files are put back only after the controller and the store are gone, so nothing
    // can write after that.
    const QHash<QString, QByteArray> files = runtimeFiles();
    if (!killed)
        controller->disconnectPort();
    controller.reset();
    store->waitForBackgroundWork();
    store.reset();
    connectedBoard = nullptr;
    if (killed)
        restoreRuntimeFiles(files);
}

// Compares boards, not names: a window connected through the by-id name also holds ttyUSB0 while
// that reaches the first board. isConnected() is asked first because connectedBoard keeps its old
// value after a disconnect.
bool SimulationRun::portHeld(const QString &portName) const
{
    return controller && controller->isConnected() && connectedBoard &&
           connectedBoard == simulated.board(portName);
}

// Runs one whole command inside this call by driving the simulated clock itself, so the window and
// the boards go on living meanwhile. The checkers get the outcome on each way out: port not
// opened, ended, or killed.
void SimulationRun::runCli(const Act &what)
{
    CliOutcome outcome;
    outcome.act = what;
    const QString port = SimulatedWorld::portNames().value(what.target);
    outcome.board = simulated.board(port);
    auto session =
        std::make_unique<ControllerSession>(port, SessionPolicy::commandLine(), nullptr, simulated);
    simulated.note("gimbal-cli starts: " + what.text().toUtf8());
    if (portHeld(port) || session->open().kind != Failure::Kind::None) {
        simulated.note("gimbal-cli cannot open the port");
        each([this, &outcome](Checker &c) { c.cliEnded(*this, outcome); });
        return;
    }
    outcome.opened = true;
    outcome.link = simulated.lastLink();
    std::optional<Failure> ended;
    QObject::connect(session.get(), &ControllerSession::finished, session.get(),
                     [&ended](const Failure &failure) { ended = failure; });
    const qint64 startedMs = nowMs();
    // Stops when the session has finished, when CliLimitMs or the act's own kill time has passed,
    // or when no event is left; a negative amount means no kill time. Both times count from the
    // start of the command, so the second call has only what the first left over. The clock is
    // looked at before each event: with an amount of 50 and the next event due at 80, that event
    // still runs.
    const auto runUntilEnded = [&] {
        while (!ended && nowMs() < startedMs + CliLimitMs &&
               (what.amount < 0 || nowMs() < startedMs + what.amount) &&
               simulated.time().nextDueMs() >= 0)
            simulated.time().runNext();
    };
    // Each command reads first, as gimbal-cli's do, then does its work.
    session->startRead(QDeadlineTimer(60000));
    runUntilEnded();
    // The second part starts only from a read that succeeded. The old result has to be cleared, or
    // runUntilEnded would return at once.
    if (ended && ended->kind == Failure::Kind::None && what.kind != Act::Kind::CliRead) {
        ended.reset();
        if (what.kind == Act::Kind::CliSet && !what.values.isEmpty()) {
            // The pair's first number is a row of the parameter table, and the row's
            // reportPosition says which value of the report to replace. If a read gave 20000, 290
            // and so on, and the row has position 1 and the new value is 300, the session must
            // find 20000, 300 and the rest unchanged.
            const Parameter &parameter = parameterTable()[what.values.first().first];
            WireValues expected = session->lastReport()->wireValues();
            expected[parameter.reportPosition] = what.values.first().second;
            session->startSetAndVerify(parameter.setParameterPrefix() +
                                           QByteArray::number(what.values.first().second) + '\n',
                                       expected, QDeadlineTimer(60000));
        } else {
            session->startWriteToFlash(QDeadlineTimer(60000));
        }
        runUntilEnded();
    }
    if (ended) {
        outcome.end = ended->kind;
        if (session->lastReport() && session->lastReport()->isValidReport())
            outcome.read = session->lastReport()->wireValues();
    } else {
        // No result by now counts as a kill, whichever limit stopped the loop. The session's
        // destructor may write files a killed process could not have written, so the snapshot is
        // taken before it and restored after.
        outcome.killed = true;
        const QHash<QString, QByteArray> files = runtimeFiles();
        session.reset();
        restoreRuntimeFiles(files);
        simulated.note("gimbal-cli is killed");
    }
    // The session is gone before the checkers look, so they judge what the command left behind.
    // After a kill this does nothing more.
    session.reset();
    each([this, &outcome](Checker &c) { c.cliEnded(*this, outcome); });
}

// --- Acts ------------------------------------------------------------------------------------

bool SimulationRun::allows(const Act &what) const
{
    using Kind = Act::Kind;
    // The cases below use the controller without asking again, so this test has to stay ahead of
    // the switch.
    if (isWindowAct(what.kind) && !controller)
        return false;
    switch (what.kind) {
    case Kind::Read:
        return controller->isConnected() && readEnabled;
    case Kind::Write:
    case Kind::Calibrate:
        return controller->isConnected() && commandsEnabled;
    // Saving depends on the controller having values, not on the button flags.
    case Kind::Save:
        return controller->isConnected() && controller->hasValues();
    case Kind::Undo:
        return controller->edits().canUndo();
    case Kind::Redo:
        return controller->edits().canRedo();
    case Kind::OpenWindow:
        return !controller;
    case Kind::CliRead:
    case Kind::CliSet:
    case Kind::CliWrite:
        return !portHeld(SimulatedWorld::portNames().value(what.target));
    default:
        return true;
    }
}

bool SimulationRun::perform(const Act &what)
{
    // With windowRules off, only the need for a window remains: a calibration is then passed to
    // the controller even while the window's buttons are disabled.
    const bool allowed =
        windowRules ? allows(what)
                    : !isWindowAct(what.kind) || controller || what.kind == Act::Kind::OpenWindow;
    simulated.note((allowed ? "step: " : "step refused by the window: ") + what.text().toUtf8());
    if (allowed) {
        each([this, &what](Checker &c) { c.beforeAct(*this, what); });
        act(what);
        each([this, &what](Checker &c) { c.afterAct(*this, what); });
    }
    // The pause runs for a refused act as well, so refusing a step does not shift the times of the
    // steps after it.
    if (what.pauseMs == Act::UntilQuiet)
        settle();
    else
        simulated.time().advance(what.pauseMs);
    return allowed;
}

// Expects perform() to have checked the act: the window's cases use the controller without testing
// it. Kinds not listed here go on to boardActs().
void SimulationRun::act(const Act &what)
{
    using Kind = Act::Kind;
    switch (what.kind) {
    case Kind::Connect:
        connectTo(what.target);
        break;
    case Kind::Disconnect:
        controller->disconnectPort();
        break;
    case Kind::Edit:
    case Kind::Type:
    case Kind::Hold:
        edit(what);
        break;
    case Kind::Undo:
        controller->undo();
        break;
    case Kind::Redo:
        controller->redo();
        break;
    case Kind::Read:
        controller->read();
        break;
    case Kind::Write:
        controller->writeToFlash();
        break;
    case Kind::WriteFromEndedConnection:
        // One less than the current number names the connection before it: while connection 3 is
        // open, the command is sent as if from connection 2.
        controller->writeToFlash(controller->connection() - 1);
        break;
    case Kind::Calibrate:
        controller->calibrate();
        break;
    case Kind::Apply:
        apply(what, Controller::CurrentConnection);
        break;
    case Kind::ApplyFromEndedConnection:
        apply(what, controller->connection() - 1);
        break;
    case Kind::Save:
        save();
        break;
    case Kind::Revert:
        controller->revertToFlash();
        break;
    case Kind::KillWindow:
        endWindow(true);
        break;
    case Kind::CloseWindow:
        endWindow(false);
        break;
    case Kind::OpenWindow:
        openWindow();
        break;
    case Kind::CliRead:
    case Kind::CliSet:
    case Kind::CliWrite:
        runCli(what);
        break;
    default:
        boardActs(what);
        break;
    }
}

void SimulationRun::boardActs(const Act &what)
{
    using Kind = Act::Kind;
    // Here the target is a board: 0 is the first, any other number the second. For connecting and
    // for gimbal-cli it is an index into portNames(), where 1 is ttyUSB0.
    SimulatedBoard &board = simulated.board(what.target);
    SimulatedBoard::Behaviour &behaviour = board.behaviour;
    switch (what.kind) {
    case Kind::AnswerLate:
        behaviour.reportDelayMs = what.amount;
        break;
    case Kind::GoSilent:
        behaviour.silent = what.amount != 0;
        break;
    case Kind::IgnoreReads:
        behaviour.readsToIgnore = what.amount;
        break;
    case Kind::Garble:
        behaviour.repliesToGarble = what.amount;
        // The amount is both the count and the choice of damage: 3 spoils three replies at the end
        // marker, 2 spoils two with a bad word.
        behaviour.garbling =
            what.amount % 2 ? SimulatedBoard::Garbling::Marker : SimulatedBoard::Garbling::Word;
        break;
    case Kind::Split:
        behaviour.pieceBytes = what.amount;
        // Multiples of three send the pieces without a gap: 9 gives pieces of 9 bytes back to
        // back, 10 gives pieces of 10 bytes 10 ms apart.
        behaviour.pieceGapMs = what.amount % 3 == 0 ? 0 : what.amount;
        break;
    case Kind::RestartOnOpen:
        behaviour.restartsOnOpen = what.amount != 0;
        break;
    case Kind::SlowAcknowledgements:
        behaviour.ackDelayMs = what.amount;
        break;
    case Kind::DropAcknowledgements:
        behaviour.acknowledgementsToDrop = what.amount;
        break;
    case Kind::Vanish:
        board.vanish();
        break;
    case Kind::PowerDip:
        board.powerDip();
        break;
    case Kind::SwapPorts:
        simulated.swapPorts();
        break;
    case Kind::Unplug:
        board.unplug();
        break;
    case Kind::PlugIn:
        board.plugIn();
        break;
    case Kind::BootText:
        behaviour.bootText = what.amount != 0;
        break;
    case Kind::Echo:
        behaviour.echo = what.amount != 0;
        break;
    case Kind::Jitter:
        behaviour.jitterMs = what.amount;
        break;
    case Kind::WrongNumber:
        behaviour.valuesToTakeWrong = what.amount;
        break;
    case Kind::FailFlashWrites:
        behaviour.flashWritesToFail = what.amount;
        break;
    case Kind::IgnoreValueLines:
        behaviour.valueLinesToIgnore = what.amount;
        break;
    default:
        break;
    }
}

void SimulationRun::connectTo(int port)
{
    // Connect on another port while connected: the user switches ports.
    controller->disconnectPort();
    const QString name = SimulatedWorld::portNames().value(port);
    // Remembered even when connecting fails, so that heal() can try the same port again.
    lastPort = name;
    // A result that tests false means connected. After a failure connectedBoard and link still
    // describe the earlier connection, which is why portHeld() and windowBoard() ask isConnected()
    // first.
    if (!controller->connectPort(name)) {
        connectedBoard = simulated.board(name);
        link = simulated.lastLink();
    }
}

void SimulationRun::edit(const Act &what)
{
    for (const auto &[position, wire] : what.values)
        controller->setValue(position, wire);
    // The user pressed Return or let go of the key: the box's values were one edit.
    controller->finishEdit();
}

void SimulationRun::apply(const Act &what, int connection)
{
    QList<Profiles::ValueChange> changes;
    QList<int> positions;
    for (const auto &[position, wire] : what.values) {
        // The first value given for a position wins: 100 and then 200 for position 3 become one
        // change to 100. Each change also carries the value the controller holds now.
        if (positions.contains(position))
            continue;
        positions.append(position);
        changes.append({position, controller->heldValues()[position], wire});
    }
    controller->apply(changes, connection);
}

void SimulationRun::save()
{
    // The counter goes up before each save, giving saved-1.json, saved-2.json and so on, so a
    // later save does not overwrite an earlier one.
    controller->saveFreshReport(scratch.filePath(QStringLiteral("saved-%1.json").arg(++saves)));
}

// --- Phases ----------------------------------------------------------------------------------

SimulatedBoard *SimulationRun::windowBoard() const
{
    if (!controller || !controller->isConnected() || !connectedBoard)
        return nullptr;
    // A board swapped away or pulled out: the link is gone, whatever the controller heard.
    return connectedBoard->lineNumberNow() == link ? connectedBoard : nullptr;
}

// False only once the board is idle and has delivered a whole report on this link for a request
// received after its last unseen change. With a change at 5000 ms, a request received at 4990 does
// not count even if its report came later, as the report may hold the old values; one received at
// 5001 does.
bool SimulationRun::isInFlight(const SimulatedBoard &board, int link)
{
    if (board.isSending() || board.isBooting())
        return true;
    const SimulatedBoard::Truth &truth = board.truth();
    for (const SimulatedBoard::Truth::Request &request : truth.requests)
        if (request.link == link && request.deliveredOnSameLink && request.whole &&
            request.receivedMs > truth.unseenChangeMs)
            return false;
    return true;
}

void SimulationRun::violated(const QString &rule, const QString &expected, const QString &seen)
{
    // The three texts are filled in by one call, so a percent sign and digit inside a rule's text
    // is not taken for a place to fill.
    const QString text = QStringLiteral("at %1 ms: %2\n  expected: %3\n  seen:     %4")
                             .arg(nowMs())
                             .arg(rule, expected, seen);
    simulated.note("VIOLATED " + rule.toUtf8());
    // The time is part of the text: the same breach seen twice in one millisecond is listed once,
    // but again if it is seen later. The transcript gets a line each time.
    if (!broken.contains(text))
        broken.append(text);
}

void SimulationRun::settle()
{
    // A line that never gets quiet is itself a breach, and the quiet checks still run after it.
    // The store's background work is waited for first so that they see its results.
    if (!simulated.time().runUntilQuiet(QuietHorizonMs, QuietLimitMs))
        violated(QStringLiteral("the line gets quiet"),
                 QStringLiteral("nothing due within %1 ms").arg(QuietHorizonMs),
                 QStringLiteral("still busy after %1 ms").arg(QuietLimitMs));
    if (store)
        store->waitForBackgroundWork();
    each([this](Checker &c) { c.quiet(*this); });
}

// Checks that the tool recovers once the boards behave: faults are cleared, then the window is
// opened and connected if need be and a read is asked for. These go through perform(), so the
// window's rules and the checkers apply as to any other act.
void SimulationRun::heal()
{
    simulated.note("liveness: the boards behave");
    for (int index = 0; index < 2; ++index) {
        SimulatedBoard &board = simulated.board(index);
        board.plugIn();
        // The board may stay slow within a bound: a delay of 20 ms is kept, one of 60000 becomes
        // 2500. Everything else returns to its default.
        const int delayMs = std::min(board.behaviour.reportDelayMs, 2500);
        board.behaviour = {};
        board.behaviour.reportDelayMs = delayMs;
    }
    settle();
    // The user's last acts, done as the user does them.
    if (!controller) {
        Act open;
        open.kind = Act::Kind::OpenWindow;
        perform(open);
    }
    if (!windowBoard()) {
        Act connect;
        connect.kind = Act::Kind::Connect;
        // If no port was ever tried, indexOf gives -1 and the first name, the by-id link, is used.
        connect.target = int(std::max<qsizetype>(0, SimulatedWorld::portNames().indexOf(lastPort)));
        perform(connect);
    }
    // Past every horizon of the tool: what it left owed has been given up.
    simulated.time().advance(QuietHorizonMs);
    Act read;
    read.kind = Act::Kind::Read;
    if (windowBoard())
        perform(read);
    each([this](Checker &c) { c.healed(*this); });
}

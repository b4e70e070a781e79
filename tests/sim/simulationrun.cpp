// SPDX-License-Identifier: GPL-3.0-or-later
#include "simulationrun.h"

#include "profileuse.h"

#include <QMetaEnum>

#include <algorithm>

using namespace Protocol;

namespace {

QString valuesText(const WireValues &values)
{
    QStringList words;
    for (const qint32 value : values)
        words.append(QString::number(value));
    return words.join(u' ');
}

QString changesText(const QList<Profiles::ValueChange> &changes)
{
    QStringList words;
    for (const Profiles::ValueChange &change : changes)
        words.append(QStringLiteral("%1: %2 -> %3")
                         .arg(QLatin1StringView(parameterTable()[change.position].wireName))
                         .arg(change.from)
                         .arg(change.to));
    return words.isEmpty() ? QStringLiteral("(none)") : words.join(QStringLiteral(", "));
}

QList<Profiles::ValueChange> differences(const WireValues &flash, const WireValues &held)
{
    QList<Profiles::ValueChange> changes;
    for (int position = 0; position < ParameterCount; ++position)
        if (flash[position] != held[position])
            changes.append({position, flash[position], held[position]});
    return changes;
}

} // namespace

SimulationRun::SimulationRun()
    : store(std::make_unique<HistoryStore>(scratch.filePath(QStringLiteral("history"))))
    , controller(std::make_unique<Controller>(SessionPolicy::window()))
{
    controller->setEnvironment(world);
    controller->setHistory(store.get());
    jobs.watch(*controller);
    // As the window wires them.
    QObject::connect(controller.get(), &Controller::readBackDue, controller.get(),
                     &Controller::read);
    QObject::connect(controller.get(), &Controller::repliesArrived, controller.get(),
                     &Controller::handleReplies);
    QObject::connect(controller.get(), &Controller::notice, controller.get(),
                     [this](Controller::Notice kind, const QString &detail) {
                         if (kind == Controller::Notice::Saved)
                             checkSaved(detail);
                         if (kind == Controller::Notice::CalibrationUnfinished)
                             calibrationGivenUp = true;
                     });
    QObject::connect(controller.get(), &Controller::jobStarted, controller.get(),
                     [this](Controller::Job job) {
                         if (job == Controller::Job::Calibration)
                             calibrationGivenUp = false;
                     });
    QObject::connect(controller.get(), &Controller::editsChanged, controller.get(),
                     [this] { stepRecorded = true; });
    QObject::connect(controller.get(), &Controller::valuesSent, controller.get(),
                     [this](const QList<int> &positions) { sentByController = positions; });
    world.time().setAfterEachEvent([this] { checkKeepStill(); });
}

SimulationRun::~SimulationRun()
{
    world.time().setAfterEachEvent({});
    controller.reset();
    // The history's own thread is done before its folder goes.
    store->waitForBackgroundWork();
    store.reset();
}

// --- Acts ------------------------------------------------------------------------------------

void SimulationRun::perform(const Act &what)
{
    world.note("step: " + what.text().toUtf8());
    const std::array<int, 2> writesBefore{world.board(0).flashWrites(),
                                          world.board(1).flashWrites()};
    SimulatedBoard *pressedOn = controller->isConnected() ? currentBoard() : nullptr;
    act(what);
    checkFlashWrites(what, writesBefore, pressedOn);
    checkKeepStill();
    if (what.pauseMs == Act::UntilQuiet)
        settle();
    else
        world.time().advance(what.pauseMs);
}

void SimulationRun::act(const Act &what)
{
    using Kind = Act::Kind;
    const WireValues boardBefore = currentBoard() ? currentBoard()->values() : WireValues{};
    stepRecorded = false;
    switch (what.kind) {
    case Kind::Connect:
        connectTo(what.target);
        break;
    case Kind::Disconnect:
        controller->disconnectPort();
        forgetSteps();
        break;
    case Kind::Edit:
        edit(what.values.first().first, what.values.first().second);
        break;
    case Kind::Undo:
        undo(false);
        break;
    case Kind::Redo:
        undo(true);
        break;
    case Kind::Read:
        controller->read();
        break;
    case Kind::Write:
        controller->writeToFlash();
        break;
    case Kind::WriteFromEndedConnection:
        controller->writeToFlash(controller->connection() - 1);
        break;
    case Kind::Calibrate:
        controller->calibrate();
        break;
    case Kind::Apply:
        apply(what);
        break;
    case Kind::Save:
        save();
        break;
    case Kind::Revert:
        controller->revertToFlash();
        break;
    default:
        boardActs(what);
        return;
    }
    const bool recordsSteps =
        what.kind == Kind::Edit || what.kind == Kind::Apply || what.kind == Kind::Revert;
    if (recordsSteps && stepRecorded && controller->edits().canUndo() && currentBoard()) {
        steps.resize(done);
        steps.append({boardBefore, currentBoard()->values()});
        done = int(steps.size());
    }
}

void SimulationRun::boardActs(const Act &what)
{
    using Kind = Act::Kind;
    SimulatedBoard &board = world.board(what.target);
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
        behaviour.garbling =
            what.amount % 2 ? SimulatedBoard::Garbling::Marker : SimulatedBoard::Garbling::Word;
        break;
    case Kind::Split:
        behaviour.pieceBytes = what.amount;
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
        if (&board == currentBoard())
            forgetSteps();
        board.vanish();
        break;
    default:
        break;
    }
}

void SimulationRun::connectTo(int port)
{
    // Connect on another port while connected: the user switches ports.
    controller->disconnectPort();
    forgetSteps();
    const QString name = SimulatedWorld::portNames().value(port);
    if (!controller->connectPort(name)) {
        connectedBoard = world.board(name);
        link = world.lastLink();
    }
}

void SimulationRun::edit(int position, int wire)
{
    controller->setValue(position, wire);
    // Each edit is one step: the user pressed Return.
    controller->finishEdit();
}

void SimulationRun::apply(const Act &what)
{
    QList<Profiles::ValueChange> changes;
    QList<int> positions;
    for (const auto &[position, wire] : what.values) {
        if (positions.contains(position))
            continue;
        positions.append(position);
        changes.append({position, controller->heldValues()[position], wire});
    }
    controller->apply(changes);
}

void SimulationRun::save()
{
    controller->saveFreshReport(scratch.filePath(QStringLiteral("saved-%1.json").arg(++saves)));
}

void SimulationRun::undo(bool redoing)
{
    const bool possible = redoing ? controller->edits().canRedo() : controller->edits().canUndo();
    const bool mine = redoing ? done < steps.size() : done > 0;
    sentByController.clear();
    redoing ? controller->redo() : controller->undo();
    if (!possible || !mine || !valuesShown() || !currentBoard()) {
        forgetSteps();
        return;
    }
    const Step &step = steps[redoing ? done++ : --done];
    const WireValues &expected = redoing ? step.after : step.before;
    const WireValues &seen = currentBoard()->values();
    for (const int position : sentByController)
        if (seen[position] != expected[position])
            violated(redoing ? QStringLiteral("redo makes again what the board held after the step")
                             : QStringLiteral("undo puts back what the board held before the step"),
                     valuesText(expected), valuesText(seen));
}

void SimulationRun::forgetSteps()
{
    steps.clear();
    done = 0;
}

// --- Rules -----------------------------------------------------------------------------------

SimulatedBoard *SimulationRun::currentBoard() const
{
    return controller->isConnected() ? connectedBoard : nullptr;
}

bool SimulationRun::valuesShown() const
{
    return JobWatch::valuesKnown(*controller);
}

void SimulationRun::violated(const QString &rule, const QString &expected, const QString &seen)
{
    const QString text = QStringLiteral("at %1 ms: %2\n  expected: %3\n  seen:     %4")
                             .arg(world.time().nowMs())
                             .arg(rule, expected, seen);
    world.note("VIOLATED " + rule.toUtf8());
    if (!broken.contains(text))
        broken.append(text);
}

void SimulationRun::checkKeepStill()
{
    // Past the deadline the user has been told that the calibration did not finish; its next
    // step, if it comes, starts it again.
    SimulatedBoard *board = currentBoard();
    if (board && board->isCalibratingFor(link) && !calibrationGivenUp &&
        controller->state() != Controller::State::Calibrating)
        violated(QStringLiteral("\"keep still\" shows while the board is calibrating"),
                 QStringLiteral("Calibrating"),
                 QString::fromLatin1(QMetaEnum::fromType<Controller::State>().valueToKey(
                     int(controller->state()))));
}

void SimulationRun::checkFlashWrites(const Act &what, const std::array<int, 2> &before,
                                     SimulatedBoard *pressedOn)
{
    for (int index = 0; index < 2; ++index) {
        SimulatedBoard &board = world.board(index);
        const int written = board.flashWrites() - before[index];
        const bool allowed = what.kind == Act::Kind::Write && &board == pressedOn;
        if (written > (allowed ? 1 : 0))
            violated(QStringLiteral("flash is written only by Write, to the board of its "
                                    "connection"),
                     QStringLiteral("board %1 written %2 times")
                         .arg(QChar(u'A' + index))
                         .arg(allowed ? 1 : 0),
                     QStringLiteral("written %1 times").arg(written));
    }
}

void SimulationRun::settle()
{
    if (!world.time().runUntilQuiet(QuietHorizonMs, QuietLimitMs))
        violated(QStringLiteral("the line gets quiet"),
                 QStringLiteral("nothing due within %1 ms").arg(QuietHorizonMs),
                 QStringLiteral("still busy after %1 ms").arg(QuietLimitMs));
    checkQuiet();
}

void SimulationRun::checkQuiet()
{
    for (const QString &job : jobs.unended())
        violated(QStringLiteral("every job that started has ended"), QStringLiteral("none running"),
                 job);
    jobs.takeProblems();
    if (!controller->edits().canUndo() && !controller->edits().canRedo())
        forgetSteps();
    SimulatedBoard *board = currentBoard();
    if (!board || !valuesShown())
        return;
    const WireValues &held = controller->heldValues();
    if (held != board->values())
        violated(QStringLiteral("each value shown equals what the board holds"),
                 valuesText(board->values()), valuesText(held));
    // A value sent before the connection's first report has no flash value the controller
    // could know: it must be marked, whatever flash holds; the others as flash holds them.
    const FlashState &flash = controller->flash();
    const QList<Profiles::ValueChange> shown = controller->notInFlash();
    QList<Profiles::ValueChange> marks;
    QList<Profiles::ValueChange> truth;
    for (const Profiles::ValueChange &mark : shown)
        if (flash.isKnown(mark.position))
            marks.append(mark);
    for (const Profiles::ValueChange &change : differences(board->flash(), held))
        if (flash.isKnown(change.position))
            truth.append(change);
    for (int position = 0; position < ParameterCount; ++position)
        if (!flash.isKnown(position) &&
            std::none_of(shown.begin(), shown.end(),
                         [position](const auto &mark) { return mark.position == position; }))
            truth.append({position, board->flash()[position], held[position]});
    if (changesText(marks) != changesText(truth))
        violated(QStringLiteral("the flash marks equal (held != flash) for the device"),
                 changesText(truth), changesText(marks));
}

void SimulationRun::checkSaved(const QString &fileName)
{
    const Result<Profile> profile = ProfileUse::read(fileName);
    SimulatedBoard *board = currentBoard();
    const QString expected = board ? valuesText(board->values()) : QStringLiteral("(no board)");
    const QString seen = profile ? valuesText(profile->wireValues) : profile.failure().detail;
    if (expected != seen)
        violated(QStringLiteral("a saved file equals what the board held when the save was "
                                "answered"),
                 expected, seen);
}

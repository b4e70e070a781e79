// SPDX-License-Identifier: GPL-3.0-or-later
#include "valueschecker.h"

#include "rulestext.h"
#include "simulationrun.h"

void ValuesChecker::windowStarted(SimulationRun &, Controller &window)
{
    forgetSteps();
    // The window is sender and context, so both connections end with it and each new window needs
    // its own.
    QObject::connect(&window, &Controller::editsChanged, &window, [this] { stepRecorded = true; });
    QObject::connect(&window, &Controller::valuesSent, &window,
                     [this](const QList<int> &positions) { sentByController = positions; });
}

void ValuesChecker::shown(SimulationRun &run)
{
    checkShown(run, QStringLiteral("at every event the user sees"));
}

void ValuesChecker::quiet(SimulationRun &run)
{
    // With nothing left to undo or redo in the window, the noted steps match nothing there.
    if (run.window() && !run.window()->edits().canUndo() && !run.window()->edits().canRedo())
        forgetSteps();
    checkShown(run, QStringLiteral("on a quiet line"));
}

void ValuesChecker::checkShown(SimulationRun &run, const QString &when)
{
    SimulatedBoard *board = run.windowBoard();
    // Before the connection's first report the window shows no values as the board's (a
    // report it should have taken is the jobs' rule).
    if (!board || SimulationRun::isInFlight(*board, run.windowLink()) || !run.window()->hasValues())
        return;
    if (run.window()->heldValues() != board->values())
        run.violated(QStringLiteral("each value shown equals what the board holds (%1)").arg(when),
                     valuesText(board->values()), valuesText(run.window()->heldValues()));
}

// Clears what the signals set, so that whatever afterAct() finds there came from this act.
void ValuesChecker::beforeAct(SimulationRun &run, const Act &act)
{
    stepRecorded = false;
    sentByController.clear();
    boardBefore = run.windowBoard() ? run.windowBoard()->values() : Protocol::WireValues{};
    linkBefore = run.windowLink();
    using Kind = Act::Kind;
    if (act.kind == Kind::Connect || act.kind == Kind::Disconnect || act.kind == Kind::KillWindow ||
        act.kind == Kind::CloseWindow)
        forgetSteps();
}

void ValuesChecker::afterAct(SimulationRun &run, const Act &act)
{
    using Kind = Act::Kind;
    SimulatedBoard *board = run.windowBoard();
    // Steps hold for one link only: a pair of values taken across two would not be one edit.
    if (!board || run.windowLink() != linkBefore) {
        forgetSteps();
        return;
    }
    // Undo and redo move along the noted steps and are not noted as new ones.
    if (act.kind == Kind::Undo || act.kind == Kind::Redo) {
        checkUndo(run, act.kind == Kind::Redo);
        return;
    }
    const bool recordsSteps = act.kind == Kind::Edit || act.kind == Kind::Type ||
                              act.kind == Kind::Hold || act.kind == Kind::Apply ||
                              act.kind == Kind::Revert;
    // An edit that ends where it began is no step of the edit history.
    if (recordsSteps && stepRecorded && run.window()->edits().canUndo() &&
        board->values() != boardBefore) {
        // A new step discards the undone ones: with three steps and done at 1, the last two go,
        // the new one becomes the second and done is 2.
        steps.resize(done);
        steps.append({boardBefore, board->values()});
        done = int(steps.size());
    }
}

void ValuesChecker::checkUndo(SimulationRun &run, bool redoing)
{
    SimulatedBoard *board = run.windowBoard();
    const bool mine = redoing ? done < steps.size() : done > 0;
    // Without a noted step, or with a send in flight, there is nothing firm to compare; the place
    // in the steps is lost, so noting starts over.
    if (!mine || SimulationRun::isInFlight(*board, run.windowLink())) {
        forgetSteps();
        return;
    }
    // With two steps and done at 2, undo takes steps[1] and leaves done at 1; redo then takes
    // steps[1] again and restores 2.
    const Step &step = steps[redoing ? done++ : --done];
    const Protocol::WireValues &expected = redoing ? step.after : step.before;
    const Protocol::WireValues &seen = board->values();
    // Compares only positions the controller sent during this act; if it sent none, nothing is
    // compared.
    for (const int position : sentByController)
        if (seen[position] != expected[position])
            run.violated(redoing
                             ? QStringLiteral("redo makes again what the board held after the step")
                             : QStringLiteral("undo puts back what the board held before the step"),
                         valuesText(expected), valuesText(seen));
}

// Resetting both together keeps done between 0 and steps.size(), which the indexing in checkUndo()
// relies on.
void ValuesChecker::forgetSteps()
{
    steps.clear();
    done = 0;
}

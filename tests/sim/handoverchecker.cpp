// SPDX-License-Identifier: GPL-3.0-or-later
#include "handoverchecker.h"

#include "owedanswersnote.h"
#include "rulestext.h"
#include "simulationrun.h"

namespace {

QString identityOf(SimulationRun &run, const SimulatedBoard &board)
{
    // The board is told by its address: whatever is not board 0 gets the name of B, which holds
    // only while the world has two boards.
    return QString::fromLatin1(&board == &run.world().board(0) ? "usb-Gimbal_A" : "usb-Gimbal_B");
}

} // namespace

void HandOverChecker::windowEnding(SimulationRun &run)
{
    // The board and link are kept now, while the window still has them; afterAct() runs once it
    // has ended and checks the note with them.
    endingBoard = run.windowBoard();
    endingLink = run.windowLink();
}

void HandOverChecker::afterAct(SimulationRun &run, const Act &act)
{
    if (act.kind != Act::Kind::KillWindow && act.kind != Act::Kind::CloseWindow)
        return;
    if (endingBoard)
        checkNote(run, *endingBoard, endingLink, QStringLiteral("the window"));
    endingBoard = nullptr;
}

void HandOverChecker::checkNote(SimulationRun &run, const SimulatedBoard &board, int link,
                                const QString &who)
{
    const int owed = board.truth().owedTo(link);
    const OwedAnswersNote note(identityOf(run, board));
    // A missing note counts as 0 answers, which passes only when nothing is owed.
    const qsizetype noted =
        note.isLeft() ? note.read(run.world().time().sharedMs()).owed.size() : 0;
    // More noted than owed is accepted: with 2 owed, 3 noted passes and 1 breaks the rule.
    if (noted < owed)
        run.violated(QStringLiteral("a program that ends leaves every answer still owed to it in "
                                    "its device's note (%1)")
                         .arg(who),
                     QStringLiteral("at least %1 owed").arg(owed),
                     QStringLiteral("%1 noted").arg(noted));
}

void HandOverChecker::cliEnded(SimulationRun &run, const CliOutcome &outcome)
{
    // A run that never opened its port has no link whose answers or report could be judged.
    if (!outcome.board || !outcome.opened)
        return;
    // A killed run is judged by its note alone, not by what it read.
    if (outcome.killed) {
        checkNote(run, *outcome.board, outcome.link, QStringLiteral("gimbal-cli, killed"));
        return;
    }
    if (outcome.end != Failure::Kind::None || !outcome.read)
        return;
    bool own = false;
    // A report is the run's own if one request of its link went through whole, was answered on
    // that link and carried exactly the values read.
    for (const auto &request : outcome.board->truth().requests)
        own = own || (request.link == outcome.link && request.whole &&
                      request.deliveredOnSameLink && request.values == *outcome.read);
    // An earlier run's report with the same values does no harm the user could see.
    if (!own && *outcome.read != outcome.board->values())
        run.violated(QStringLiteral("gimbal-cli reads a report to a request of its own run"),
                     QStringLiteral("a report of link %1").arg(outcome.link),
                     valuesText(*outcome.read));
    else if (!SimulationRun::isInFlight(*outcome.board, outcome.link) &&
             *outcome.read != outcome.board->values() && outcome.act.kind == Act::Kind::CliRead)
        run.violated(QStringLiteral("gimbal-cli's read gives what the board holds"),
                     valuesText(outcome.board->values()), valuesText(*outcome.read));
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "flashchecker.h"

#include "rulestext.h"
#include "simulationrun.h"

#include <algorithm>

namespace {

// Before a connection's first report only the boxes send (apply, revert, undo and redo wait
// for values).
bool sendsValues(Act::Kind kind)
{
    using Kind = Act::Kind;
    return kind == Kind::Edit || kind == Kind::Type || kind == Kind::Hold;
}

} // namespace

// The window is both sender and context, so the connection ends with it. The lambda holds this
// checker and the run by address, so both have to outlive the window.
void FlashChecker::windowStarted(SimulationRun &run, Controller &window)
{
    // What an earlier program sent, the device's note hands on.
    QObject::connect(&window, &Controller::valuesRead, &window, [this, &run] {
        SimulatedBoard *board = run.windowBoard();
        Knowable &link = links[run.windowLink()];
        // Only the first report of a link decides what is knowable; later reads on the same link
        // leave it as it is.
        if (!board || link.reported)
            return;
        link.reported = true;
        // This can only turn knowable off: an edit sent before the report has already cleared it
        // in afterAct(), and a match found now must not restore it.
        link.knowable = link.knowable && board->values() == board->flash() &&
                        !SimulationRun::isInFlight(*board, run.windowLink());
        // The count so far is the baseline: checkMarks() stops judging this link once the board's
        // count moves away from it.
        link.failedWrites = board->truth().failedWrites;
    });
}

void FlashChecker::shown(SimulationRun &run)
{
    checkMarks(run);
}

void FlashChecker::beforeAct(SimulationRun &run, const Act &)
{
    // Index 0 is board A and index 1 is board B, as afterAct() reads them back. The board is noted
    // now because the act itself may change the window's connection.
    writesBefore = {run.world().board(0).flashWrites(), run.world().board(1).flashWrites()};
    pressedOn = run.windowBoard();
}

void FlashChecker::afterAct(SimulationRun &run, const Act &act)
{
    // The positions are kept per board, not per link, so they stay unknown over a reconnect or a
    // new window until a write clears them.
    if (run.windowBoard() && sendsValues(act.kind) && !links[run.windowLink()].reported) {
        links[run.windowLink()].knowable = false;
        for (const auto &[position, wire] : act.values)
            sentUnreported[run.windowBoard()].insert(position);
    }
    // Pressing Write is not enough: the board's own count must have risen, or the positions stay
    // unknown.
    if (act.kind == Act::Kind::Write && pressedOn &&
        pressedOn->flashWrites() > writesBefore[pressedOn == &run.world().board(0) ? 0 : 1])
        sentUnreported.remove(pressedOn);
    for (int index = 0; index < 2; ++index) {
        SimulatedBoard &board = run.world().board(index);
        const int written = board.flashWrites() - writesBefore[index];
        const bool byWindow = act.kind == Act::Kind::Write && &board == pressedOn;
        // A gimbal-cli act's target is an index into the port names, so the world has to say which
        // board is behind it.
        const bool byCli =
            act.kind == Act::Kind::CliWrite &&
            run.world().board(SimulatedWorld::portNames().value(act.target)) == &board;
        // This is an upper limit, so a Write that wrote nothing passes. For a CliWrite to board B,
        // one write on B is fine, while a second on B or one on A breaks the rule.
        const int allowed = byWindow || byCli ? 1 : 0;
        if (written > allowed)
            run.violated(
                QStringLiteral("flash is written only by Write, to the board of its "
                               "connection"),
                QStringLiteral("board %1 written %2 times").arg(QChar(u'A' + index)).arg(allowed),
                QStringLiteral("written %1 times").arg(written));
    }
}

void FlashChecker::cliEnded(SimulationRun &, const CliOutcome &outcome)
{
    // A write gimbal-cli saw confirmed is known in flash, whatever was sent before.
    if (outcome.act.kind == Act::Kind::CliWrite && outcome.opened && !outcome.killed &&
        outcome.end == Failure::Kind::None)
        sentUnreported.remove(outcome.board);
}

void FlashChecker::quiet(SimulationRun &run)
{
    checkMarks(run);
}

void FlashChecker::checkMarks(SimulationRun &run)
{
    SimulatedBoard *board = run.windowBoard();
    if (!board || SimulationRun::isInFlight(*board, run.windowLink()))
        return;
    // value() gives a default entry for an unseen link without storing it, and its reported being
    // false ends the check below.
    const Knowable link = links.value(run.windowLink());
    if (!link.reported || board->truth().failedWrites != link.failedWrites ||
        board->truth().lastWriteFailed)
        return;
    const QSet<int> unknown = sentUnreported.value(board);
    // Whatever the tool could know, a value it sent that flash does not hold is marked.
    const QList<Profiles::ValueChange> shown = run.window()->notInFlash();
    // This holds in one direction only: an unknown position that differs from flash must be
    // marked, but a mark on one that does not differ is let through.
    for (const int position : unknown) {
        const bool marked = std::any_of(shown.begin(), shown.end(), [position](const auto &mark) {
            return mark.position == position;
        });
        if (!marked && board->values()[position] != board->flash()[position])
            run.violated(QStringLiteral("a value sent before the first report, not in flash, is "
                                        "marked"),
                         QStringLiteral("%1 marked")
                             .arg(QLatin1StringView(Protocol::parameterTable()[position].wireName)),
                         QStringLiteral("not marked"));
    }
    if (!link.knowable)
        return;
    // Both sides are filtered alike. With position 3 unknown and 5 edited later, marks on 3 and 5
    // become just 5, which is then compared with the real difference at 5.
    const auto known = [&unknown](const QList<Profiles::ValueChange> &changes) {
        QList<Profiles::ValueChange> kept;
        for (const Profiles::ValueChange &change : changes)
            if (!unknown.contains(change.position))
                kept.append(change);
        return kept;
    };
    const QList<Profiles::ValueChange> truth = known(differences(board->flash(), board->values()));
    const QList<Profiles::ValueChange> marks = known(run.window()->notInFlash());
    if (changesText(marks) != changesText(truth))
        run.violated(QStringLiteral("the flash marks are where the board differs from its flash"),
                     changesText(truth), changesText(marks));
}

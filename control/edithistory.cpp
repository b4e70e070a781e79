// SPDX-License-Identifier: GPL-3.0-or-later
#include "edithistory.h"

#include "valuetext.h"

#include <algorithm>

using Profiles::ValueChange;

namespace {

// Swaps the two ends, so undoing 20 → 30 yields 30 → 20: `from` stays the value held before
// sending, `to` the one to send.
ValueChange reversed(const ValueChange &change)
{
    return {change.position, change.to, change.from};
}

} // namespace

EditHistory::EditHistory(QObject *parent)
    : QObject(parent)
{}

bool EditHistory::joinsOpenEdit(int position) const
{
    // The tests run in this order because last() needs a list that is not empty, which the two
    // checks on `done` establish. An Edit step made by recordEdit() holds exactly one change, so
    // first() is the box's own.
    return editOpen && done == steps.size() && done > 0 && steps.last().kind == Kind::Edit &&
           steps.last().changes.first().position == position;
}

void EditHistory::recordEdit(int position, qint32 from, qint32 to)
{
    if (joinsOpenEdit(position)) {
        ValueChange &change = steps.last().changes.first();
        // The step keeps its first `from`; the argument is not used here. Typing "30" over 20
        // records 20 → 3, then turns it into 20 → 30, so one undo brings back 20.
        change.to = to;
        // Typed back to where it started: nothing is left to undo.
        if (change.to == change.from) {
            steps.removeLast();
            --done;
            // Without this, the next value could join an earlier step of the same box that has
            // just become the last one.
            editOpen = false;
        }
        emit changed();
        return;
    }
    // Returning before push() also keeps the steps that can still be redone.
    if (from == to)
        return;
    push({Kind::Edit, {{position, from, to}}});
    editOpen = true;
}

void EditHistory::finishEdit()
{
    editOpen = false;
}

void EditHistory::recordStep(Kind kind, const QList<ValueChange> &changes)
{
    // Ends the box's edit even when every change drops out below.
    editOpen = false;
    QList<ValueChange> effective;
    std::copy_if(changes.begin(), changes.end(), std::back_inserter(effective),
                 [](const ValueChange &change) { return change.from != change.to; });
    if (!effective.isEmpty())
        push({kind, effective});
}

void EditHistory::push(const Step &step)
{
    // A new step makes what was undone before it impossible to redo.
    steps.resize(done);
    steps.append(step);
    // One removal is enough, as each push adds one step: the 101st drops the oldest and `done`
    // becomes 100.
    if (steps.size() > Limit)
        steps.removeFirst();
    done = steps.size();
    emit changed();
}

void EditHistory::readBack(const Protocol::WireValues &expected,
                           const Protocol::WireValues &reported)
{
    // One differing position is enough to forget every step.
    if (expected != reported)
        clear();
}

void EditHistory::clear()
{
    // Reset before the early return, so it happens with no steps too; changed() is emitted only if
    // steps were there.
    editOpen = false;
    if (steps.isEmpty())
        return;
    steps.clear();
    done = 0;
    emit changed();
}

QList<ValueChange> EditHistory::undo()
{
    editOpen = false;
    if (!canUndo())
        return {};
    --done;
    QList<ValueChange> toSend;
    // `done` has already moved back, so it indexes the step being undone: from 3 it goes to 2 and
    // steps[2] is reversed. The step stays in the list for redo().
    for (const ValueChange &change : steps[done].changes)
        toSend.append(reversed(change));
    emit changed();
    return toSend;
}

QList<ValueChange> EditHistory::redo()
{
    editOpen = false;
    if (!canRedo())
        return {};
    // Copied before changed() goes out, so a slot that alters the history cannot affect what is
    // returned.
    const QList<ValueChange> toSend = steps[done].changes;
    ++done;
    emit changed();
    return toSend;
}

QString EditHistory::undoText() const
{
    // The last step in effect is at done - 1, the next one to redo at `done`.
    return canUndo() ? stepText(steps[done - 1], true) : tr("Undo");
}

QString EditHistory::redoText() const
{
    return canRedo() ? stepText(steps[done], false) : tr("Redo");
}

QString EditHistory::stepText(const Step &step, bool undoing)
{
    const int count = int(step.changes.size());
    // Undo names the value it would bring back: "Undo Roll P 30 → 20".
    const QString one = count == 1 ? ValueText::changeText(undoing ? reversed(step.changes.first())
                                                                   : step.changes.first())
                                   : QString();
    switch (step.kind) {
    case Kind::Edit:
        return undoing ? tr("Undo %1").arg(one) : tr("Redo %1").arg(one);
    case Kind::Apply:
        if (count == 1)
            return undoing ? tr("Undo apply: %1").arg(one) : tr("Redo apply: %1").arg(one);
        return undoing ? tr("Undo apply (%n values)", nullptr, count)
                       : tr("Redo apply (%n values)", nullptr, count);
    case Kind::Revert:
        if (count == 1)
            return undoing ? tr("Undo revert to flash: %1").arg(one)
                           : tr("Redo revert to flash: %1").arg(one);
        return undoing ? tr("Undo revert to flash (%n values)", nullptr, count)
                       : tr("Redo revert to flash (%n values)", nullptr, count);
    }
    return {};
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "parametertable.h"
#include "valuedifferences.h"

#include <QList>
#include <QObject>
#include <QString>

// The live edits of one connection, to take back and make again.
//
// A step is what the user did at once: one box's edit, however many values it sent on the way
// (typing "30" over 20 sends 3, then 30; arrow and wheel steps in a row), an Apply from the
// compare dialog, or a revert to the values in flash. A box's edit goes on until the user is
// done with it (Return, the focus leaves), edits another box, or undoes, redoes, applies or
// reverts. Undo and redo hand back the values to send, which go the way an edit goes; the
// history itself sends nothing and records nothing while they are sent.
class EditHistory : public QObject
{
    Q_OBJECT

public:
    enum class Kind
    {
        Edit,
        Apply,
        Revert
    };

    // Steps kept at most; the oldest go first.
    static constexpr int Limit = 100;

    explicit EditHistory(QObject *parent = nullptr);

    // A box's value went to the controller, which held `from`; joins the edit going on in the
    // same box.
    void recordEdit(int position, qint32 from, qint32 to);
    // The user is done with the box: its next change is a step of its own.
    void finishEdit();
    // Several values sent as one; changes that change nothing drop out.
    void recordStep(Kind kind, const QList<Profiles::ValueChange> &changes);
    // A report answered with other values than the controller was known to hold: another board
    // on the port, or one that restarted. Nothing recorded applies to it any more.
    void readBack(const Protocol::WireValues &expected, const Protocol::WireValues &reported);
    // The connection ended.
    void clear();

    bool canUndo() const { return done > 0; }
    bool canRedo() const { return done < steps.size(); }
    // "Undo Roll P 30 → 20", "Undo apply (3 values)"; "Undo" when there is nothing to undo.
    QString undoText() const;
    QString redoText() const;

    // Steps back; each change goes from the value the controller holds now to the one it is
    // to get, in report order. Empty when there is nothing to undo.
    QList<Profiles::ValueChange> undo();
    QList<Profiles::ValueChange> redo();

signals:
    // What can be undone or redone changed, and with it the texts.
    void changed();

private:
    struct Step
    {
        Kind kind;
        QList<Profiles::ValueChange> changes;
    };

    bool joinsOpenEdit(int position) const;
    void push(const Step &step);
    static QString stepText(const Step &step, bool undoing);

    QList<Step> steps;
    // steps[0, done) are in effect; the rest can be redone.
    qsizetype done = 0;
    bool editOpen = false;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandlines.h"
#include "edithistory.h"
#include "parametertable.h"

#include <QSignalSpy>
#include <QTest>

using namespace Protocol;
using Profiles::ValueChange;

namespace {

// "RollP" for Roll P: the spoken name without its spaces.
const Parameter &parameterNamed(const QString &shortName)
{
    // Linear search over the whole table. Each spoken name is stripped of its spaces before the
    // comparison, so "RollP" finds "Roll P"; the match is case-sensitive.
    for (const Parameter &parameter : parameterTable()) {
        if (QString::fromLatin1(parameter.spokenName).remove(u' ') == shortName)
            return parameter;
    }
    // qFatal ends the program, so a misspelt name in a row stops the whole run instead of failing
    // one row, and the function needs no return value here.
    qFatal("no parameter %s", qPrintable(shortName));
}

// Rows are written in the units a box shows, while the history works in wire values. Both the
// recorded changes and the expected lines are converted here, so they round alike and can be
// compared exactly.
qint32 wire(const Parameter &parameter, const QString &boxValue)
{
    return toWireValue(parameter, boxValue.toDouble());
}

// "RollP 20>30": a value sent live, in box units.
ValueChange changeFrom(const QString &text)
{
    // Pieces cut from a list at commas keep their leading space. Without the trim, " PitchP 10>12"
    // would split into an empty name first and the lookup would fail.
    const QStringList parts = text.trimmed().split(u' ');
    const QStringList values = parts.at(1).split(u'>');
    const Parameter &parameter = parameterNamed(parts.at(0));
    // For "RollP 20>30" this gives Roll P's position, the wire value of 20 as the old value and
    // that of 30 as the new one.
    return {parameter.reportPosition, wire(parameter, values.at(0)), wire(parameter, values.at(1))};
}

QList<ValueChange> changesFrom(const QString &list)
{
    QList<ValueChange> changes;
    for (const QString &text : list.split(u','))
        changes.append(changeFrom(text));
    return changes;
}

// "RollP 20; PitchP 10": the lines a box's edit sends for these values.
QByteArrayList linesFor(const QString &values)
{
    // An empty string yields an empty list because empty parts are skipped. Rows that expect
    // nothing to be sent rely on this by giving QString().
    QByteArrayList lines;
    for (const QString &text : values.split(u';', Qt::SkipEmptyParts)) {
        const QStringList parts = text.trimmed().split(u' ');
        const Parameter &parameter = parameterNamed(parts.at(0));
        lines.append(setParameterLine(parameter, wire(parameter, parts.at(1))));
    }
    return lines;
}

QByteArrayList linesFor(const QList<ValueChange> &changes)
{
    // Undo and redo both hand back changes whose "to" is the value to send: undoing 20 → 30 yields
    // a change to 20. The table is indexed by position here, so each parameter has to sit at its
    // own report position.
    QByteArrayList lines;
    for (const ValueChange &change : changes)
        lines.append(setParameterLine(parameterTable()[change.position], change.to));
    return lines;
}

// Plays the steps of a row; returns the lines undo and redo had sent.
QByteArrayList play(EditHistory &history, const QString &steps)
{
    // Only undo and redo add lines. Recording an edit, an apply or a revert adds none, so the
    // result shows just what the history itself asked to be sent.
    QByteArrayList sent;
    for (const QString &rawStep : steps.split(u';', Qt::SkipEmptyParts)) {
        const QString step = rawStep.trimmed();
        // Everything after the first space: for "apply PitchP 10>12, Pitchpower 200>180" the whole
        // list of changes, for a bare word such as "undo" an empty string.
        const QString argument = step.section(u' ', 1);
        if (step == QLatin1String("undo"))
            sent += linesFor(history.undo());
        else if (step == QLatin1String("redo"))
            sent += linesFor(history.redo());
        else if (step == QLatin1String("done"))
            history.finishEdit();
        else if (step == QLatin1String("disconnect"))
            history.clear();
        else if (step.startsWith(QLatin1String("apply ")))
            history.recordStep(EditHistory::Kind::Apply, changesFrom(argument));
        else if (step.startsWith(QLatin1String("revert ")))
            history.recordStep(EditHistory::Kind::Revert, changesFrom(argument));
        else if (step.startsWith(QLatin1String("readback "))) {
            // Both sets start as zeros and differ at most in their first value, which is enough to
            // count as other values. Every argument except "same" gives the differing report.
            WireValues held{};
            WireValues reported{};
            reported[0] = argument == QLatin1String("same") ? 0 : 1;
            history.readBack(held, reported);
        } else {
            // Whatever matched no keyword is taken as a live edit, so it must have the form "name
            // from>to".
            const ValueChange change = changeFrom(step);
            history.recordEdit(change.position, change.from, change.to);
        }
    }
    return sent;
}

} // namespace

class EditHistoryTest : public QObject
{
    Q_OBJECT

private slots:
    void stepsAsTheUserMeantThem_data();
    void stepsAsTheUserMeantThem();
    void keepsTheNewestSteps();
    void tellsWhenItsTextsChange();
};

void EditHistoryTest::stepsAsTheUserMeantThem_data()
{
    // Steps: "RollP 20>3" a box's value sent live (box units); "done" the user leaves the box;
    // "apply …" and "revert …" several values at once; "readback same|other" a report with the
    // values the controller was known to hold or others; "disconnect"; "undo"; "redo".
    QTest::addColumn<QString>("steps");
    // Lines from all undos and redos of the row, in the order they were sent, not only those of
    // the last one.
    QTest::addColumn<QString>("sent");
    // The bare words "Undo" and "Redo" stand for an empty side of the history; the test also
    // derives canUndo() and canRedo() from them.
    QTest::addColumn<QString>("undoText");
    QTest::addColumn<QString>("redoText");

    // Typing passes through 3 on the way to 30. The merged step keeps the first old value and the
    // last new one, 20 → 30, and the undo text names them in the direction the undo would go.
    QTest::newRow("typing 30 over 20 is one step")
        << QStringLiteral("RollP 20>3; RollP 3>30") << QString()
        << QStringLiteral("Undo Roll P 30 → 20") << QStringLiteral("Redo");
    QTest::newRow("undo goes back to 20, not to 3")
        << QStringLiteral("RollP 20>3; RollP 3>30; undo") << QStringLiteral("RollP 20")
        << QStringLiteral("Undo") << QStringLiteral("Redo Roll P 20 → 30");
    QTest::newRow("redo sends 30 again")
        << QStringLiteral("RollP 20>3; RollP 3>30; undo; redo")
        << QStringLiteral("RollP 20; RollP 30") << QStringLiteral("Undo Roll P 30 → 20")
        << QStringLiteral("Redo");
    QTest::newRow("arrow steps in a row are one step")
        << QStringLiteral("PitchP 10>11; PitchP 11>12; PitchP 12>13; undo")
        << QStringLiteral("PitchP 10") << QStringLiteral("Undo")
        << QStringLiteral("Redo Pitch P 10 → 13");
    // Without "done" the two edits would merge into 20 → 35 and the undo would send 20. Here it
    // sends 30 and leaves the first step to be undone.
    QTest::newRow("the same box after leaving it is another step")
        << QStringLiteral("RollP 20>30; done; RollP 30>35; undo") << QStringLiteral("RollP 30")
        << QStringLiteral("Undo Roll P 30 → 20") << QStringLiteral("Redo Roll P 30 → 35");
    // The return to Roll P does not join the earlier Roll P step, since Pitch P came between.
    // Three undos send 30, 10 and 20, and the step undone last is the first to be redone.
    QTest::newRow("another box ends the edit")
        << QStringLiteral("RollP 20>30; PitchP 10>12; RollP 30>35; undo; undo; undo")
        << QStringLiteral("RollP 30; PitchP 10; RollP 20") << QStringLiteral("Undo")
        << QStringLiteral("Redo Roll P 20 → 30");
    QTest::newRow("an undo ends the edit")
        << QStringLiteral("RollP 20>30; PitchP 10>12; undo; PitchP 10>11")
        << QStringLiteral("PitchP 10") << QStringLiteral("Undo Pitch P 11 → 10")
        << QStringLiteral("Redo");
    // Had the redone step stayed open, 30 → 31 would have merged into it as 20 → 31 and the last
    // undo would have sent 20 instead of 30.
    QTest::newRow("a redo ends the edit")
        << QStringLiteral("RollP 20>30; undo; redo; RollP 30>31; undo")
        << QStringLiteral("RollP 20; RollP 30; RollP 30") << QStringLiteral("Undo Roll P 30 → 20")
        << QStringLiteral("Redo Roll P 30 → 31");
    // The final redo sends nothing, because the new edit 20 → 25 discarded the undone 20 → 30. The
    // only line is that of the undo.
    QTest::newRow("an edit after an undo drops what could be redone")
        << QStringLiteral("RollP 20>30; undo; RollP 20>25; redo") << QStringLiteral("RollP 20")
        << QStringLiteral("Undo Roll P 25 → 20") << QStringLiteral("Redo");
    // The merged step ends as 20 → 20 and is removed altogether, rather than left as an undo that
    // would change nothing.
    QTest::newRow("typed back to where it was: nothing to undo")
        << QStringLiteral("RollP 20>2; RollP 2>20") << QString() << QStringLiteral("Undo")
        << QStringLiteral("Redo");
    QTest::newRow("a value sent again is no step")
        << QStringLiteral("RollP 20>20") << QString() << QStringLiteral("Undo")
        << QStringLiteral("Redo");
    QTest::newRow("two decimals") << QStringLiteral("RollI 0.31>0.3; RollI 0.3>0.35") << QString()
                                  << QStringLiteral("Undo Roll I 0.35 → 0.31")
                                  << QStringLiteral("Redo");
    QTest::newRow("several undos and a redo")
        << QStringLiteral("RollP 20>30; done; RollP 30>40; undo; undo; redo")
        << QStringLiteral("RollP 30; RollP 20; RollP 30") << QStringLiteral("Undo Roll P 30 → 20")
        << QStringLiteral("Redo Roll P 30 → 40");
    // Roll P 25 → 25 is in the list but did not change, so the step counts two values, not three.
    QTest::newRow("an apply is one step")
        << QStringLiteral("RollP 20>25; apply PitchP 10>12, Pitchpower 200>180, RollP 25>25")
        << QString() << QStringLiteral("Undo apply (2 values)") << QStringLiteral("Redo");
    // The lines go out in the order the apply listed them, not reversed, and the unchanged Roll P
    // is not sent.
    QTest::newRow("undoing an apply sends every value it changed")
        << QStringLiteral("RollP 20>25; apply PitchP 10>12, Pitchpower 200>180, RollP 25>25; undo")
        << QStringLiteral("PitchP 10; Pitchpower 200") << QStringLiteral("Undo Roll P 25 → 20")
        << QStringLiteral("Redo apply (2 values)");
    QTest::newRow("redoing an apply sends them again")
        << QStringLiteral("apply PitchP 10>12, Pitchpower 200>180; undo; redo")
        << QStringLiteral("PitchP 10; Pitchpower 200; PitchP 12; Pitchpower 180")
        << QStringLiteral("Undo apply (2 values)") << QStringLiteral("Redo");
    QTest::newRow("an apply of one value names it")
        << QStringLiteral("apply RollP 20>25") << QString()
        << QStringLiteral("Undo apply: Roll P 25 → 20") << QStringLiteral("Redo");
    QTest::newRow("an apply ends the edit")
        << QStringLiteral("RollP 20>25; apply PitchP 10>12; RollP 25>26; undo; undo")
        << QStringLiteral("RollP 25; PitchP 10") << QStringLiteral("Undo Roll P 25 → 20")
        << QStringLiteral("Redo apply: Pitch P 10 → 12");
    // If the empty apply left the edit open, 25 → 26 would merge into 20 → 26 and the first undo
    // would send 20. Two undos sending 25 and then 20 show two steps.
    QTest::newRow("an apply that changed nothing is no step, but ends the edit")
        << QStringLiteral("RollP 20>25; apply RollP 25>25; RollP 25>26; undo; undo")
        << QStringLiteral("RollP 25; RollP 20") << QStringLiteral("Undo")
        << QStringLiteral("Redo Roll P 20 → 25");
    QTest::newRow("a revert to flash is one step")
        << QStringLiteral("RollP 18>25; PitchP 10>12; revert RollP 25>18, PitchP 12>10; undo")
        << QStringLiteral("RollP 25; PitchP 12") << QStringLiteral("Undo Pitch P 12 → 10")
        << QStringLiteral("Redo revert to flash (2 values)");
    QTest::newRow("a revert of one value names it")
        << QStringLiteral("RollP 18>25; revert RollP 25>18") << QString()
        << QStringLiteral("Undo revert to flash: Roll P 18 → 25") << QStringLiteral("Redo");
    QTest::newRow("a read-back of the values held keeps the steps")
        << QStringLiteral("RollP 20>30; undo; readback same") << QStringLiteral("RollP 20")
        << QStringLiteral("Undo") << QStringLiteral("Redo Roll P 20 → 30");
    // Pitch P is waiting to be redone and Roll P to be undone when the report arrives. Both are
    // dropped, so the later undo and redo add no line to the one already sent.
    QTest::newRow("a read-back of other values forgets them")
        << QStringLiteral("RollP 20>30; PitchP 10>12; undo; readback other; undo; redo")
        << QStringLiteral("PitchP 10") << QStringLiteral("Undo") << QStringLiteral("Redo");
    QTest::newRow("a disconnect forgets them")
        << QStringLiteral("RollP 20>30; disconnect; undo") << QString() << QStringLiteral("Undo")
        << QStringLiteral("Redo");
    QTest::newRow("nothing to undo or redo sends nothing")
        << QStringLiteral("undo; redo") << QString() << QStringLiteral("Undo")
        << QStringLiteral("Redo");
}

void EditHistoryTest::stepsAsTheUserMeantThem()
{
    QFETCH(QString, steps);
    QFETCH(QString, sent);
    QFETCH(QString, undoText);
    QFETCH(QString, redoText);

    // Each row gets its own history, so no step carries over from one row to the next.
    EditHistory history;
    QCOMPARE(play(history, steps), linesFor(sent));
    QCOMPARE(history.undoText(), undoText);
    QCOMPARE(history.redoText(), redoText);
    QCOMPARE(history.canUndo(), undoText != QStringLiteral("Undo"));
    QCOMPARE(history.canRedo(), redoText != QStringLiteral("Redo"));
}

void EditHistoryTest::keepsTheNewestSteps()
{
    EditHistory history;
    // The bound is inclusive, so Limit + 1 steps are recorded: one more than the history keeps.
    for (int value = 0; value <= EditHistory::Limit; ++value) {
        history.recordEdit(parameterNamed(QStringLiteral("Pitchpower")).reportPosition, value,
                           value + 1);
        // All edits are to the same box and would otherwise merge into a single step.
        history.finishEdit();
    }
    int undone = 0;
    QByteArrayList lastSent;
    // Undo runs from the newest step to the oldest, so the last lines kept belong to the oldest
    // survivor, 1 → 2, whose undo sends 1.
    while (history.canUndo()) {
        lastSent = linesFor(history.undo());
        ++undone;
    }
    QCOMPARE(undone, EditHistory::Limit);
    // The very first edit, 0 → 1, is the one forgotten.
    QCOMPARE(lastSent, linesFor(QStringLiteral("Pitchpower 1")));
}

void EditHistoryTest::tellsWhenItsTextsChange()
{
    EditHistory history;
    QSignalSpy changed(&history, &EditHistory::changed);
    const int rollP = parameterNamed(QStringLiteral("RollP")).reportPosition;
    history.recordEdit(rollP, 20000, 3000);
    QCOMPARE(changed.count(), 1);
    // This joins the open step, yet it signals again because the undo text now names another
    // value. Closing the edit below alters neither text and stays silent.
    history.recordEdit(rollP, 3000, 30000);
    QCOMPARE(changed.count(), 2);
    history.finishEdit();
    QCOMPARE(changed.count(), 2);
    history.undo();
    QCOMPARE(changed.count(), 3);
    history.redo();
    QCOMPARE(changed.count(), 4);
    history.clear();
    QCOMPARE(changed.count(), 5);
    // With both sides already empty, neither clearing nor undoing changes a text, so the count
    // stays at 5.
    history.clear();
    history.undo();
    QCOMPARE(changed.count(), 5);
}

// Nothing here needs a window, so the test runs without a GUI application or a display.
QTEST_GUILESS_MAIN(EditHistoryTest)
#include "tst_edithistory.moc"

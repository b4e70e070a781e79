// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandlines.h"
#include "flashmarks.h"
#include "testdata.h"
#include "windowactions.h"
#include "windowharness.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>

using namespace Protocol;
using TestData::readRequestBytes;

namespace {

// Runs the window against a pseudo-terminal and checks undo and redo of a parameter edit by the
// bytes sent, the box value, the action texts and the not-in-flash mark. Both tests first go
// through connectAndShow, which answers the read request with standardValues, so Roll P starts at
// 20. The test plays the board: reportOf builds its reports and rollPLine the lines expected from
// the window. Sent bytes are compared in the order they leave, so a surplus or missing line upsets
// a later comparison.
constexpr int RollP = 3;

WireValues standardValues()
{
    // Entry RollP, counted from zero, is the second 20000; the wire carries thousandths of what
    // the box shows, so this is 20.
    return {20000, 290, 12000, 20000, 310, 10000, 120, 110, -45, 45, -30, 30, -300, 500, 7};
}

QByteArray reportOf(const WireValues &values)
{
    QByteArrayList words;
    for (qint32 value : values)
        words.append(QByteArray::number(value));
    return words.join(' ') + " 100\r\n";
}

// Takes the wire value, not the box value: 30 in the box is rollPLine(30000).
QByteArray rollPLine(qint32 wire)
{
    return setParameterLine(parameterTable()[RollP], wire);
}

// A shown, active window connected to the test's pseudo-terminal, Roll P 20 read back.
void connectAndShow(ConnectedWindow &h)
{
    h.fireReadBack();
    // The request is taken off the stream before the reply is written, so later comparisons start
    // at the first edit.
    QCOMPARE(h.sentBytes(readRequestBytes.size()), readRequestBytes);
    h.controller().write(reportOf(standardValues()));
    QTRY_VERIFY(h.window().areParametersLoaded());
    h.window().show();
    h.window().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&h.window()));
}

// Keys pressed in the box, as a user presses them: the window active, the box in focus.
bool pressInBox(MainWindow &window, QAbstractSpinBox *box, Qt::Key key,
                Qt::KeyboardModifiers modifiers)
{
    window.activateWindow();
    // Without an active window the key could miss the box, so this gives up before sending it and
    // the caller's QVERIFY fails.
    if (!QTest::qWaitForWindowActive(&window))
        return false;
    box->setFocus();
    QTest::keyClick(box, key, modifiers);
    return true;
}

QStringList contextMenuTexts(MainWindow &window)
{
    QWidget *target = window.findChild<QPushButton *>(QStringLiteral("ReadpushButton"));
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2),
                            target->mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(target, &event);
    // The menu is looked for as the active popup; if none opens, the empty list makes the caller's
    // contains() fail.
    if (!QTest::qWaitFor([] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); }))
        return {};
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QStringList texts;
    // The texts are copied out before the menu is closed, so the result doesn't depend on how long
    // the menu lives.
    for (const QAction *action : menu->actions())
        texts.append(action->text());
    menu->close();
    return texts;
}

} // namespace

class WindowUndoTest : public QObject
{
    Q_OBJECT

private slots:
    void typedValueUndoneAndRedoneByKeys();
    void writeKeepsTheStepsDisconnectForgetsThem();
};

void WindowUndoTest::typedValueUndoneAndRedoneByKeys()
{
    ConnectedWindow h;
    connectAndShow(h);
    WindowActions *actions = h.window().settingsActions();
    // Loading the values from the board makes no undo step.
    QVERIFY(!actions->undoAction()->isEnabled());

    QSpinBox *rollP = h.spinBox("RollPspinBox");
    rollP->setFocus();
    // With the old text selected, the first key replaces it: the box goes through 3 and then 30,
    // not 203.
    rollP->selectAll();
    QTest::keyClicks(rollP, QStringLiteral("30"));
    // Each keystroke sends its own line, 3000 and then 30000, yet both fold into one undo step
    // that leads from 30 straight back to 20.
    QCOMPARE(h.sentBytes(rollPLine(3000).size() + rollPLine(30000).size()),
             rollPLine(3000) + rollPLine(30000));
    QVERIFY(actions->undoAction()->isEnabled());
    QCOMPARE(actions->undoAction()->text(), QStringLiteral("Undo Roll P 30 → 20"));
    QVERIFY(contextMenuTexts(h.window()).contains(QStringLiteral("Undo Roll P 30 → 20")));
    QVERIFY(FlashMarks::isMarked(rollP));

    // Undo sends 20 as an edit sends it, not 3; the box shows it and flash holds it.
    QVERIFY(pressInBox(h.window(), rollP, Qt::Key_Z, Qt::ControlModifier));
    QCOMPARE(h.sentBytes(rollPLine(20000).size()), rollPLine(20000));
    QCOMPARE(rollP->value(), 20);
    QCOMPARE(h.window().controller().heldValues()[RollP], 20000);
    QVERIFY(!FlashMarks::isMarked(rollP));
    QVERIFY(!actions->undoAction()->isEnabled());
    QCOMPARE(actions->redoAction()->text(), QStringLiteral("Redo Roll P 20 → 30"));

    QVERIFY(pressInBox(h.window(), rollP, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier));
    QCOMPARE(h.sentBytes(rollPLine(30000).size()), rollPLine(30000));
    QCOMPARE(rollP->value(), 30);
    QVERIFY(FlashMarks::isMarked(rollP));

    // Undone once more so that Ctrl+Y, the second redo key, has a step to redo.
    QVERIFY(pressInBox(h.window(), rollP, Qt::Key_Z, Qt::ControlModifier));
    QCOMPARE(h.sentBytes(rollPLine(20000).size()), rollPLine(20000));
    QVERIFY(pressInBox(h.window(), rollP, Qt::Key_Y, Qt::ControlModifier));
    QCOMPARE(h.sentBytes(rollPLine(30000).size()), rollPLine(30000));
    QCOMPARE(rollP->value(), 30);
    QCOMPARE(actions->undoAction()->text(), QStringLiteral("Undo Roll P 30 → 20"));
    // Nothing else went out.
    QVERIFY(h.bytesSentMeanwhile().isEmpty());
}

void WindowUndoTest::writeKeepsTheStepsDisconnectForgetsThem()
{
    ConnectedWindow h;
    connectAndShow(h);
    WindowActions *actions = h.window().settingsActions();
    h.spinBox("RollPspinBox")->setValue(25);
    QCOMPARE(h.sentBytes(rollPLine(25000).size()), rollPLine(25000));
    QTest::mouseClick(h.button("WritepushButton"), Qt::LeftButton);
    // Written once the board reports after the write.
    QCOMPARE(h.sentBytes(qsizetype(sizeof WriteToFlashLine) - 1 + readRequestBytes.size()),
             WriteToFlashLine + readRequestBytes);
    // The board's report now holds 25000 for Roll P, and its arrival is what clears the mark.
    WireValues written = standardValues();
    written[RollP] = 25000;
    h.controller().write(reportOf(written));
    QTRY_VERIFY(!FlashMarks::isMarked(h.spinBox("RollPspinBox")));
    // The old value may still be wanted back; it then shows as not in flash.
    QVERIFY(actions->undoAction()->isEnabled());
    actions->undoAction()->trigger();
    QCOMPARE(h.sentBytes(rollPLine(20000).size()), rollPLine(20000));
    // Flash now holds 25, so going back to 20 sets the mark, whereas in the other test the undo
    // cleared it.
    QVERIFY(FlashMarks::isMarked(h.spinBox("RollPspinBox")));
    // Checked before disconnecting, so that the disabled redo below can only come from the
    // disconnect.
    QVERIFY(actions->redoAction()->isEnabled());

    h.clickDisconnect();
    QVERIFY(!actions->undoAction()->isEnabled());
    QVERIFY(!actions->redoAction()->isEnabled());
    // With no step left, the text falls back to the bare word, without parameter or values.
    QCOMPARE(actions->redoAction()->text(), QStringLiteral("Redo"));
}

QTEST_MAIN(WindowUndoTest)
#include "tst_windowundo.moc"

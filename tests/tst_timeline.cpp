// SPDX-License-Identifier: GPL-3.0-or-later
#include "comparedialog.h"
#include "historydialog.h"
#include "historystore.h"
#include "portidentity.h"
#include "simulatorprocess.h"
#include "testdata.h"
#include "timelineplugin.h"
#include "windowactions.h"
#include "windowharness.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Protocol;
using Origin = HistoryEntry::Origin;

namespace {

constexpr int RollP = 3, PitchPower = 6;

WireValues withRollP(qint32 rollP)
{
    WireValues values = TestData::standardValues();
    values[RollP] = rollP;
    return values;
}

// An entry file as the history names it, `minute` minutes into a fixed day; its id.
QString addEntry(const QString &port, int minute, const WireValues &values, Origin origin,
                 const QString &note = {})
{
    HistoryEntry made;
    made.time = QDateTime(QDate(2026, 12, 15), QTime(8, 0), Qt::UTC).addSecs(60 * minute);
    made.port = port;
    made.values = values;
    made.origin = origin;
    made.note = note;
    const QString id =
        QStringLiteral("%1-0000%2").arg(made.time.toString(u"yyyyMMdd'T'HHmmsszzz'Z'")).arg(minute);
    const QString folder = HistoryStore::defaultFolder();
    if (!QDir().mkpath(folder) ||
        !TestData::writeFile(QStringLiteral("%1/%2.json").arg(folder, id), made.toJson()))
        qWarning("entry %s not written", qPrintable(id));
    return id;
}

QAccessibleInterface *findAccessible(QAccessibleInterface *root, const QString &name,
                                     QAccessible::Role role)
{
    if (!root)
        return nullptr;
    if (root->text(QAccessible::Name) == name && root->role() == role)
        return root;
    for (int child = 0; child < root->childCount(); ++child) {
        if (QAccessibleInterface *found = findAccessible(root->child(child), name, role))
            return found;
    }
    return nullptr;
}

QString plotDescription(QWidget *timeline, const QString &name)
{
    QAccessibleInterface *dialog = QAccessible::queryAccessibleInterface(timeline);
    // A chart is a graphics view: a client area of its own.
    for (QAccessible::Role role : {QAccessible::Client, QAccessible::Graphic, QAccessible::Chart}) {
        if (QAccessibleInterface *plot = findAccessible(dialog, name, role))
            return plot->text(QAccessible::Description);
    }
    return {};
}

QAccessibleTableInterface *pointsTable(QWidget *timeline)
{
    QAccessibleInterface *table = findAccessible(QAccessible::queryAccessibleInterface(timeline),
                                                 QStringLiteral("Points"), QAccessible::Table);
    return table ? table->tableInterface() : nullptr;
}

QString cell(QAccessibleTableInterface *table, int row, const QString &column)
{
    for (int at = 0; at < table->columnCount(); ++at) {
        if (table->columnDescription(at) == column)
            return table->cellAt(row, at)->text(QAccessible::Name);
    }
    return QStringLiteral("no column %1").arg(column);
}

QPushButton *buttonOf(QWidget *dialog, const QString &text)
{
    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// Types `note` into the next note dialog and accepts it, from inside its own event loop.
void answerNoteDialog(const QString &note)
{
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, note] {
        QWidget *modal = QApplication::activeModalWidget();
        auto *edit = modal ? modal->findChild<QLineEdit *>() : nullptr;
        if (!edit)
            return;
        edit->setText(note);
        QMetaObject::invokeMethod(modal, "accept");
        poll->deleteLater();
    });
    poll->start(10);
}

} // namespace

class TimelineTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void plotsAndTableTellTheBoardsHistory();
    void opensFromTheKeyTheMenuAndTheHistory();
    void anotherDeviceIsChosenInTheView();
    void notesAreWrittenFromTheTimelineAndTheHistory();
    void aChosenPointIsAppliedAndWrittenToFlash();

private:
    // Opens the timeline of `h`'s window with its key.
    TimelineView *openTimeline(WindowHarness &h);
    QString device(WindowHarness &h) const
    {
        return portShortIdentity(h.window().controller().portName());
    }
};

void TimelineTest::init()
{
    QDir(HistoryStore::defaultFolder()).removeRecursively();
}

TimelineView *TimelineTest::openTimeline(WindowHarness &h)
{
    h.window().settingsActions()->timelineAction()->trigger();
    TimelineView *view = h.window().timelineView();
    if (view && !QTest::qWaitForWindowExposed(view))
        return nullptr;
    return view;
}

void TimelineTest::plotsAndTableTellTheBoardsHistory()
{
    ConnectedWindow h;
    addEntry(device(h), 1, withRollP(12000), Origin::ReadBack);
    addEntry(device(h), 2, withRollP(15000), Origin::Written, QStringLiteral("smooth"));
    // A value no box can show, from an older program or an edited file.
    addEntry(device(h), 3, withRollP(150000), Origin::CliRead);
    addEntry(device(h), 4, withRollP(14000), Origin::Written);
    addEntry(QStringLiteral("ttyUSB7"), 5, withRollP(99000), Origin::ReadBack);
    // The board holds what the newest entry holds: the read-back adds nothing.
    h.readBack(TestData::reportOf(withRollP(14000)));
    h.window().history().waitForBackgroundWork();

    TimelineView *timeline = openTimeline(h);
    QVERIFY(timeline);
    const QString rollP = plotDescription(timeline, QStringLiteral("Roll P"));
    QVERIFY2(rollP.startsWith(
                 QStringLiteral("5 points: 4 history entries and the value the board holds now")),
             qPrintable(rollP));
    QVERIFY2(rollP.contains(QStringLiteral("2 written to flash")), qPrintable(rollP));
    QVERIFY2(rollP.contains(QStringLiteral("1 outside the box's range")), qPrintable(rollP));
    QVERIFY2(plotDescription(timeline, QStringLiteral("Pitch power"))
                 .contains(QStringLiteral("2 written to flash")),
             qPrintable(plotDescription(timeline, QStringLiteral("Pitch power"))));
    // Every parameter has its plot.
    for (const Parameter &parameter : parameterTable())
        QVERIFY2(!plotDescription(timeline, QLatin1StringView(parameter.spokenName)).isEmpty(),
                 parameter.spokenName);

    QAccessibleTableInterface *table = pointsTable(timeline);
    QVERIFY(table);
    QCOMPARE(table->rowCount(), 5);
    const QStringList rollPs{QStringLiteral("12"), QStringLiteral("15"), QStringLiteral("150"),
                             QStringLiteral("14"), QStringLiteral("14")};
    const QStringList origins{QStringLiteral("read back"), QStringLiteral("written to flash"),
                              QStringLiteral("read by gimbal-cli"),
                              QStringLiteral("written to flash"),
                              QStringLiteral("on the board now")};
    for (int row = 0; row < 5; ++row) {
        QCOMPARE(cell(table, row, QStringLiteral("Roll P")), rollPs.at(row));
        QCOMPARE(cell(table, row, QStringLiteral("How")), origins.at(row));
    }
    QCOMPARE(cell(table, 1, QStringLiteral("Note")), QStringLiteral("smooth"));
    QCOMPARE(cell(table, 0, QStringLiteral("Pitch power")),
             QString::number(TestData::standardValues()[PitchPower]));
    // The value out of range says so to a screen reader too.
    QVERIFY(table->cellAt(2, 0)->text(QAccessible::Description).isEmpty());
    bool outsideSaid = false;
    for (int column = 0; column < table->columnCount(); ++column) {
        if (table->columnDescription(column) == u"Roll P")
            outsideSaid = table->cellAt(2, column)
                              ->text(QAccessible::Description)
                              .contains(QStringLiteral("outside"));
    }
    QVERIFY(outsideSaid);

    // A new read-back moves the last point.
    h.readBack(TestData::reportOf(withRollP(17000)));
    h.window().history().waitForBackgroundWork();
    QTRY_COMPARE(pointsTable(timeline)->rowCount(), 6);
    QCOMPARE(cell(pointsTable(timeline), 5, QStringLiteral("Roll P")), QStringLiteral("17"));
}

void TimelineTest::opensFromTheKeyTheMenuAndTheHistory()
{
    ConnectedWindow h;
    h.readBack();
    h.window().show();
    QVERIFY(QTest::qWaitForWindowActive(&h.window()));
    QVERIFY(h.window().settingsActions()->actions().contains(
        h.window().settingsActions()->timelineAction()));
    QTest::keyClick(&h.window(), Qt::Key_T, Qt::ControlModifier);
    QTRY_VERIFY(h.window().timelineView());
    QCOMPARE(h.window().timelineView()->windowTitle(), QStringLiteral("Timeline"));
    QPointer<TimelineView> first = h.window().timelineView();
    first->close();
    // Freed like any dialog.
    QTRY_VERIFY(!first);

    h.window().settingsActions()->historyAction()->trigger();
    HistoryDialog *history = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *found = qobject_cast<HistoryDialog *>(widget))
            history = found;
    }
    QVERIFY(history);
    QPushButton *timelineButton = buttonOf(history, QStringLiteral("Timeline…"));
    QVERIFY(timelineButton);
    timelineButton->click();
    QVERIFY(h.window().timelineView());
    QCOMPARE(pointsTable(h.window().timelineView())->rowCount(), 2);
    history->close();
}

void TimelineTest::anotherDeviceIsChosenInTheView()
{
    ConnectedWindow h;
    addEntry(QStringLiteral("ttyUSB7"), 1, withRollP(11000), Origin::ReadBack);
    addEntry(QStringLiteral("ttyUSB7"), 2, withRollP(13000), Origin::Written);
    addEntry(QStringLiteral("ttyUSB7"), 3, withRollP(16000), Origin::ReadBack);
    h.readBack();
    h.window().history().waitForBackgroundWork();
    TimelineView *timeline = openTimeline(h);
    QVERIFY(timeline);
    auto *devices = timeline->findChild<QComboBox *>();
    QVERIFY(devices);
    QCOMPARE(devices->count(), 2);
    QVERIFY(devices->currentText().startsWith(device(h)));
    QCOMPARE(pointsTable(timeline)->rowCount(), 2);
    devices->setCurrentIndex(1);
    QVERIFY(devices->currentText().startsWith(u"ttyUSB7"));
    // Another device's points end at its last entry: what the connected board holds is not its.
    QCOMPARE(pointsTable(timeline)->rowCount(), 3);
    QCOMPARE(cell(pointsTable(timeline), 2, QStringLiteral("Roll P")), QStringLiteral("16"));
    QVERIFY2(plotDescription(timeline, QStringLiteral("Roll P"))
                 .startsWith(QStringLiteral("3 points, each a history entry")),
             qPrintable(plotDescription(timeline, QStringLiteral("Roll P"))));
}

void TimelineTest::notesAreWrittenFromTheTimelineAndTheHistory()
{
    ConnectedWindow h;
    const QString first = addEntry(device(h), 1, withRollP(12000), Origin::ReadBack);
    const QString second = addEntry(device(h), 2, withRollP(15000), Origin::Written);
    h.readBack(TestData::reportOf(withRollP(15000)));
    TimelineView *timeline = openTimeline(h);
    QVERIFY(timeline);

    QAccessibleTableInterface *table = pointsTable(timeline);
    QVERIFY(table->selectRow(0));
    QPushButton *note = buttonOf(timeline, QStringLiteral("Note…"));
    QVERIFY(note && note->isEnabled());
    answerNoteDialog(QStringLiteral("buzzes at D 12"));
    note->click();
    QCOMPARE(h.window().history().entry(first)->note, QStringLiteral("buzzes at D 12"));
    QCOMPARE(cell(pointsTable(timeline), 0, QStringLiteral("Note")),
             QStringLiteral("buzzes at D 12"));
    // The board's own point carries no note.
    QVERIFY(pointsTable(timeline)->selectRow(2));
    QVERIFY(!note->isEnabled());
    timeline->close();

    h.window().settingsActions()->historyAction()->trigger();
    HistoryDialog *history = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *found = qobject_cast<HistoryDialog *>(widget))
            history = found;
    }
    QVERIFY(history);
    // Newest first: the Written entry, then the read-back with its note.
    QCOMPARE(history->entryAt(1).note, QStringLiteral("buzzes at D 12"));
    auto *model = history->findChild<QAbstractItemModel *>();
    int noteColumn = -1;
    for (int column = 0; column < model->columnCount(); ++column) {
        if (model->headerData(column, Qt::Horizontal).toString() == u"Note")
            noteColumn = column;
    }
    QVERIFY(noteColumn >= 0);
    QCOMPARE(model->index(1, noteColumn).data().toString(), QStringLiteral("buzzes at D 12"));
    history->selectEntry(0);
    answerNoteDialog(QStringLiteral("smooth"));
    buttonOf(history, QStringLiteral("Note…"))->click();
    QCOMPARE(model->index(0, noteColumn).data().toString(), QStringLiteral("smooth"));
    QCOMPARE(h.window().history().entry(second)->note, QStringLiteral("smooth"));
    history->close();
}

void TimelineTest::aChosenPointIsAppliedAndWrittenToFlash()
{
    QTemporaryDir scratch;
    const QString state = scratch.filePath(QStringLiteral("flash.state"));
    SimulatorProcess simulator({QStringLiteral("--state"), state});
    QVERIFY(simulator.isRunning());
    WindowHarness h(simulator.devicePath());
    h.clickConnect();
    h.fireReadBack();
    QTRY_VERIFY(h.window().areParametersLoaded());
    h.window().history().waitForBackgroundWork();
    // The set that worked, written to flash some time ago.
    WireValues worked = h.window().controller().heldValues();
    worked[RollP] = 15000;
    worked[PitchPower] = 180;
    addEntry(device(h), 1, worked, Origin::Written, QStringLiteral("smooth"));

    TimelineView *timeline = openTimeline(h);
    QVERIFY(timeline);
    QAccessibleTableInterface *table = pointsTable(timeline);
    // The old entry, the read-back, the board now.
    QCOMPARE(table->rowCount(), 3);
    QCOMPARE(cell(table, 0, QStringLiteral("Note")), QStringLiteral("smooth"));
    QVERIFY(table->selectRow(0));
    QAccessibleInterface *compare = QAccessible::queryAccessibleInterface(
        buttonOf(timeline, QStringLiteral("Compare with the board…")));
    QVERIFY(compare && compare->actionInterface());
    compare->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // A button pressed this way is shown pressed a moment first.
    QTRY_VERIFY(h.window().compareDialog());
    CompareDialog *dialog = h.window().compareDialog();
    QCOMPARE(dialog->tickedChanges().size(), 2);
    buttonOf(dialog, QStringLiteral("Apply"))->click();
    QTRY_VERIFY2(dialog->summary().contains(QStringLiteral("now holds every applied value")),
                 qPrintable(dialog->summary()));
    QCOMPARE(h.spinBox("RollPspinBox")->value(), 15);
    QCOMPARE(h.spinBox("PitchPOWERspinBox")->value(), 180);
    QTRY_COMPARE(cell(pointsTable(timeline), pointsTable(timeline)->rowCount() - 1,
                      QStringLiteral("Roll P")),
                 QStringLiteral("15"));
    buttonOf(dialog, QStringLiteral("Write"))->click();
    QTRY_VERIFY(TestData::fileContents(state).contains("15000"));
    // The Write is an entry of its own, and the timeline marks it.
    h.window().history().waitForBackgroundWork();
    QTRY_VERIFY2(plotDescription(timeline, QStringLiteral("Roll P"))
                     .contains(QStringLiteral("2 written to flash")),
                 qPrintable(plotDescription(timeline, QStringLiteral("Roll P"))));
}

QTEST_MAIN(TimelineTest)
#include "tst_timeline.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
#include "comparedialog.h"
#include "historycsv.h"
#include "historydialog.h"
#include "historystore.h"
#include "portidentity.h"
#include "simulatorprocess.h"
#include "testdata.h"
#include "timelineplugin.h"
#include "windowactions.h"
#include "windowharness.h"
#include "windowtranslation.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QValueAxis>

#include <fcntl.h>
#include <unistd.h>

using namespace Protocol;
using Origin = HistoryEntry::Origin;

namespace {

// Indexes into WireValues. The wire unit differs by parameter: Roll P and Roll D travel in
// thousandths, so 12000 is shown as 12, while pitch power is sent as shown, 180 for 180.
constexpr int RollP = 3, RollD = 5, PitchPower = 6;

// Everything but Roll P stays at the standard values, so a test that compares or plots the result
// sees one parameter change. `rollP` is in wire thousandths and is not checked: 150000 passes
// through, which the out-of-range tests need.
WireValues withRollP(qint32 rollP)
{
    WireValues values = TestData::standardValues();
    values[RollP] = rollP;
    return values;
}

// An entry file as the history names it, `minute` minutes (and `second` seconds) into a fixed
// day; its id.
QString addEntry(const QString &port, int minute, const WireValues &values, Origin origin,
                 const QString &note = {}, int second = 0)
{
    // The clock starts at 08:00 UTC and `minute` may run past an hour or a day: minute 1 with
    // second 10 is 08:01:10, and minute 4320 is 08:00 three days later.
    HistoryEntry made;
    made.time = QDateTime(QDate(2026, 12, 15), QTime(8, 0), Qt::UTC).addSecs(60 * minute + second);
    made.port = port;
    made.values = values;
    made.origin = origin;
    made.note = note;
    // The id is the time to the millisecond and the offset in seconds padded to five digits:
    // minute 1, second 10 gives 20261215T080110000Z-00070. Two calls with the same minute and
    // second get the same id, so the second writes over the first, whatever their ports.
    const QString id = QStringLiteral("%1-%2")
                           .arg(made.time.toString(u"yyyyMMdd'T'HHmmsszzz'Z'"))
                           .arg(minute * 60 + second, 5, 10, QLatin1Char('0'));
    const QString folder = HistoryStore::defaultFolder();
    // init() removes the folder, so the first entry of a test has to make it again. A failed write
    // only warns here; the test then fails at its own checks of the points.
    if (!QDir().mkpath(folder) ||
        !TestData::writeFile(QStringLiteral("%1/%2.json").arg(folder, id), made.toJson()))
        qWarning("entry %s not written", qPrintable(id));
    return id;
}

// Searches depth first and tests a node before its children, so the outermost match wins. Name and
// role must both match, since a label or a group may carry the same name as the plot or table
// sought.
QAccessibleInterface *findAccessible(QAccessibleInterface *root, const QString &name,
                                     QAccessible::Role role)
{
    // Lets callers pass on the result of a query or of child() without a check of their own.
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

// Reads what a screen reader would be told of a plot. A plot that isn't found gives an empty
// string, so the callers' checks on its text fail instead of dereferencing null.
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

// The plot of a parameter, as the accessibility tree finds it: a chart view.
QChartView *plotOf(QWidget *timeline, const QString &name)
{
    // Tries the same roles as plotDescription(), so both settle on the same element for a name.
    // The result is null if nothing matches, or if the element found doesn't belong to a
    // QChartView.
    QAccessibleInterface *dialog = QAccessible::queryAccessibleInterface(timeline);
    for (QAccessible::Role role : {QAccessible::Client, QAccessible::Graphic, QAccessible::Chart}) {
        if (QAccessibleInterface *plot = findAccessible(dialog, name, role))
            return qobject_cast<QChartView *>(plot->object());
    }
    return nullptr;
}

// What the timeline says of the point the mouse or the keyboard is at.
QString pointed(QWidget *timeline)
{
    // The label is known by its accessible description, because its text changes with each point.
    // The fallback sentence matches no expected text, so a failing check prints the reason.
    for (QLabel *label : timeline->findChildren<QLabel *>()) {
        if (label->accessibleDescription() == u"The point pointed at")
            return label->text();
    }
    return QStringLiteral("no label of the point pointed at");
}

// Looks the table up afresh at each call. Null means that the view has no element named "Points"
// with a table's role.
QAccessibleTableInterface *pointsTable(QWidget *timeline)
{
    QAccessibleInterface *table = findAccessible(QAccessible::queryAccessibleInterface(timeline),
                                                 QStringLiteral("Points"), QAccessible::Table);
    return table ? table->tableInterface() : nullptr;
}

// Finds the column by its heading, so the tests don't depend on the order of the columns. An
// unknown heading comes back as a sentence, which a failing QCOMPARE then prints beside the
// expected value.
QString cell(QAccessibleTableInterface *table, int row, const QString &column)
{
    for (int at = 0; at < table->columnCount(); ++at) {
        if (table->columnDescription(at) == column)
            return table->cellAt(row, at)->text(QAccessible::Name);
    }
    return QStringLiteral("no column %1").arg(column);
}

// The whole text has to match, including the single "…" character of buttons that open a dialog.
// Gives the first match, or null.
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
    // The click that opens the dialog doesn't return until the dialog is closed, so nothing after
    // it could type the answer. The timer must therefore be started before the click; it fires
    // inside the dialog's event loop. It keeps polling until it finds a dialog to answer, so arm
    // it just before the action that opens one.
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, note] {
        QWidget *modal = QApplication::activeModalWidget();
        auto *edit = modal ? modal->findChild<QLineEdit *>() : nullptr;
        // No modal window yet, or one without a line edit: leave the timer running and look again
        // 10 ms later.
        if (!edit)
            return;
        edit->setText(note);
        // Called by name because `modal` is known here only as a QWidget, which has no accept().
        // The text has to be set first, as accepting ends the dialog.
        QMetaObject::invokeMethod(modal, "accept");
        // The timer is inside its own timeout signal here, so it is deleted later, from the event
        // loop, and not at once.
        poll->deleteLater();
    });
    poll->start(10);
}

// Answers the next file dialog with `fileName`, from inside its own event loop.
void answerFileDialog(const QString &fileName)
{
    // Works as answerNoteDialog() does and must likewise be armed before the click. The cast
    // narrows it to a QFileDialog, so another modal window is left alone and the poll goes on.
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, fileName] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Typed where the user types it: the name box has the focus.
        auto *name = qobject_cast<QLineEdit *>(dialog->focusWidget());
        // The focus may not have reached the name box at the first ticks; the next tick tries
        // again.
        if (!name)
            return;
        name->setText(fileName);
        // QFileDialog keeps accept() protected, so it is reached by name through the meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
        poll->deleteLater();
    });
    poll->start(10);
}

// The share of a picture's pixels near `colour`.
double shareOf(const QImage &picture, const QColor &colour, int tolerance = 40)
{
    // A pixel is near when the differences of red, green and blue add up to less than `tolerance`.
    // For the colour 42, 157, 74 a pixel of 50, 150, 80 differs by 8 + 7 + 6 = 21 and counts at
    // the default of 40. Antialiased edges that blend further into the background don't.
    qint64 near = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor at = picture.pixelColor(x, y);
            if (std::abs(at.red() - colour.red()) + std::abs(at.green() - colour.green()) +
                    std::abs(at.blue() - colour.blue()) <
                tolerance)
                ++near;
        }
    }
    // The divisor is at least 1, so an empty picture gives a share of 0 and not a division by
    // zero.
    return double(near) / std::max(1, picture.width() * picture.height());
}

// The chart's own rectangle has fractional edges; this is the smallest whole-pixel rectangle
// around it. The tests use it directly as a position in the view, for mouse events and for grabs.
QRect plotArea(QChartView *plot)
{
    return plot->chart()->plotArea().toAlignedRect();
}

// Every point the mouse finds moving across the plot, pixel by pixel.
QStringList hoveredAcross(QWidget *timeline, QChartView *plot)
{
    // The sweep runs left to right at half height, so the texts come in the order of time. Only
    // repeats in a row are dropped: pixels that say A, A, B, A give A, B, A.
    QStringList found;
    const QRect area = plotArea(plot);
    for (int x = area.left(); x <= area.right(); ++x) {
        QTest::mouseMove(plot->viewport(), QPoint(x, area.center().y()));
        const QString text = pointed(timeline);
        if (found.isEmpty() || found.last() != text)
            found.append(text);
    }
    return found;
}

} // namespace

// Each test seeds the history folder with entry files, opens the timeline of a window on a
// connected board and checks what a user or a screen reader is told. The window comes first, since
// device() takes the board's name from it, and the entries must be on disk before the view opens.
// The connected board takes the first place in the device list, so tests of "ttyUSB7" choose index
// 1. Functions ending in _data hold the rows for the test of the same name.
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
    void version1EntriesJoinTheirBoard_data();
    void version1EntriesJoinTheirBoard();
    void aStepHoldsItsValueUntilTheNextPoint();
    void manyWritesLeaveThePlotsReadable();
    void pointsOfOneMinuteAreReachedByKeyboard();
    void pointsOfOneMinuteAreReachedByZoom();
    void notesAreOnThePlotAndWrittenFromThere();
    void anOutlierLeavesTheOtherValuesReadable_data();
    void anOutlierLeavesTheOtherValuesReadable();
    void aSavedPictureShowsThePlots();
    void theCsvIsTheHistorysAsTheCliWritesIt();
    void noHistoryIsASentenceNotEmptyPlots();
    void compareSaysWhyItIsOff_data();
    void compareSaysWhyItIsOff();
    void countsAreSaidInTheLanguagesPlurals_data();
    void countsAreSaidInTheLanguagesPlurals();

private:
    // Opens the timeline of `h`'s window with its key.
    TimelineView *openTimeline(WindowHarness &h);
    // The port name an entry must carry to be listed on the connected board; any other name makes
    // it an entry of another device.
    QString device(WindowHarness &h) const
    {
        return portShortIdentity(h.window().controller().portName());
    }
};

// Qt Test runs this before each test and before each data row. Tests count points and entries
// exactly, so files left by the one before would throw off the counts.
void TimelineTest::init()
{
    QDir(HistoryStore::defaultFolder()).removeRecursively();
}

// Triggers the action directly; the key itself is pressed in
// opensFromTheKeyTheMenuAndTheHistory(). Null means that no view was made or that it wasn't
// exposed in time, so callers check the result before using it. Grabs and mouse moves need a view
// that is on the screen.
TimelineView *TimelineTest::openTimeline(WindowHarness &h)
{
    h.window().settingsActions()->timelineAction()->trigger();
    TimelineView *view = h.window().timelineView();
    if (view && !QTest::qWaitForWindowExposed(view))
        return nullptr;
    return view;
}

// Seeds four entries of the board and one of another device. The fifth point expected is what the
// board holds now, so a count of 6 would mean that the other device's entry had leaked in.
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
    // Lets the history finish with the read-back before the view opens, so the counts below don't
    // depend on timing.
    h.window().history().waitForBackgroundWork();

    TimelineView *timeline = openTimeline(h);
    QVERIFY(timeline);
    // Expected from the entries above: minutes 2 and 4 were written to flash, and only the 150 of
    // minute 3 lies outside the box's range.
    const QString rollP = plotDescription(timeline, QStringLiteral("Roll P"));
    QVERIFY2(rollP.startsWith(
                 QStringLiteral("5 points: 4 history entries and the value the board holds now")),
             qPrintable(rollP));
    QVERIFY2(rollP.contains(QStringLiteral("2 written to flash")), qPrintable(rollP));
    // Two sentences, each ending where it ends.
    QVERIFY2(rollP.contains(QStringLiteral("holds now. 2 written to flash.")), qPrintable(rollP));
    QVERIFY2(rollP.contains(QStringLiteral("1 outside the box's range")), qPrintable(rollP));
    // Pitch power is the same in all these entries and still has two Writes: they are counted by
    // entry, not by change of value.
    QVERIFY2(plotDescription(timeline, QStringLiteral("Pitch power"))
                 .contains(QStringLiteral("2 written to flash")),
             qPrintable(plotDescription(timeline, QStringLiteral("Pitch power"))));
    // Every parameter has its plot.
    for (const Parameter &parameter : parameterTable())
        QVERIFY2(!plotDescription(timeline, QLatin1StringView(parameter.spokenName)).isEmpty(),
                 parameter.spokenName);

    QAccessibleTableInterface *table = pointsTable(timeline);
    QVERIFY(table);
    // Rows run from the oldest entry to the board's present values, which take the last row.
    QCOMPARE(table->rowCount(), 5);
    const QStringList rollPs{QStringLiteral("12"), QStringLiteral("15"), QStringLiteral("150"),
                             QStringLiteral("14"), QStringLiteral("14")};
    const QStringList origins{QStringLiteral("read back"), QStringLiteral("written to flash"),
                              QStringLiteral("read by gimbal-cli"),
                              QStringLiteral("written to flash"),
                              QStringLiteral("on the board now")};
    // The last two rows both say 14, and only the "How" column tells the entry from the board's
    // own point.
    for (int row = 0; row < 5; ++row) {
        QCOMPARE(cell(table, row, QStringLiteral("Roll P")), rollPs.at(row));
        QCOMPARE(cell(table, row, QStringLiteral("How")), origins.at(row));
    }
    QCOMPARE(cell(table, 1, QStringLiteral("Note")), QStringLiteral("smooth"));
    // Compared without dividing by 1000, since pitch power isn't sent in thousandths.
    QCOMPARE(cell(table, 0, QStringLiteral("Pitch power")),
             QString::number(TestData::standardValues()[PitchPower]));
    // The value out of range says so to a screen reader too.
    QVERIFY(table->cellAt(2, 0)->text(QAccessible::Description).isEmpty());
    // The first cell of this row has just been found to have no description, so the warning must
    // sit on the Roll P cell and not on the whole row.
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
    // 17 differs from the newest entry's 14, so this read-back does become an entry: five entries
    // and the board's point make the six rows awaited below.
    h.window().history().waitForBackgroundWork();
    QTRY_COMPARE(pointsTable(timeline)->rowCount(), 6);
    QCOMPARE(cell(pointsTable(timeline), 5, QStringLiteral("Roll P")), QStringLiteral("17"));
}

// Goes through the three ways in one after the other. The view opened by the key must be gone
// before the history's button is tried, or the last check would be met by the old view.
void TimelineTest::opensFromTheKeyTheMenuAndTheHistory()
{
    ConnectedWindow h;
    h.readBack();
    h.window().show();
    // Shortcuts are delivered to the active window only, so the key has to wait for the
    // activation.
    QVERIFY(QTest::qWaitForWindowActive(&h.window()));
    QVERIFY(h.window().settingsActions()->actions().contains(
        h.window().settingsActions()->timelineAction()));
    QTest::keyClick(&h.window(), Qt::Key_T, Qt::ControlModifier);
    QTRY_VERIFY(h.window().timelineView());
    QCOMPARE(h.window().timelineView()->windowTitle(), QStringLiteral("Timeline"));
    // A QPointer turns null when its object is deleted, which lets the test see the view freed.
    // The deletion comes through the event loop after close(), hence the retry below.
    QPointer<TimelineView> first = h.window().timelineView();
    first->close();
    // Freed like any dialog.
    QTRY_VERIFY(!first);

    h.window().settingsActions()->historyAction()->trigger();
    HistoryDialog *history = nullptr;
    // The dialog is reached through the application's top-level windows, since the window under
    // test isn't asked for it here.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *found = qobject_cast<HistoryDialog *>(widget))
            history = found;
    }
    QVERIFY(history);
    QPushButton *timelineButton = buttonOf(history, QStringLiteral("Timeline…"));
    QVERIFY(timelineButton);
    timelineButton->click();
    QVERIFY(h.window().timelineView());
    // The one read-back of this test made one entry; with the board's present values that is two
    // rows.
    QCOMPARE(pointsTable(h.window().timelineView())->rowCount(), 2);
    history->close();
}

// The two devices have different numbers of points, 2 and 3, so the row count alone shows whose
// history is drawn.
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
    // Index 0 is the connected board and index 1 is "ttyUSB7", though the latter has more entries.
    QCOMPARE(devices->count(), 2);
    QVERIFY(devices->currentText().startsWith(device(h)));
    // One entry from the read-back and the board's present values.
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

// Writes one note from each window and checks it in the store as well as on the screen, so a view
// that only changed its own text would fail.
void TimelineTest::notesAreWrittenFromTheTimelineAndTheHistory()
{
    ConnectedWindow h;
    const QString first = addEntry(device(h), 1, withRollP(12000), Origin::ReadBack);
    const QString second = addEntry(device(h), 2, withRollP(15000), Origin::Written);
    // Equal to the newest entry, so nothing is added: rows 0 and 1 are the two entries, and row 2
    // is the board itself.
    h.readBack(TestData::reportOf(withRollP(15000)));
    TimelineView *timeline = openTimeline(h);
    QVERIFY(timeline);

    QAccessibleTableInterface *table = pointsTable(timeline);
    QVERIFY(table->selectRow(0));
    QPushButton *note = buttonOf(timeline, QStringLiteral("Note…"));
    QVERIFY(note && note->isEnabled());
    // Armed before the click, which returns only after the note dialog has closed. That is also
    // why the checks after it need no retry.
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
    // The history dialog was opened by the action above and is picked out of the top-level windows
    // by its type.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *found = qobject_cast<HistoryDialog *>(widget))
            history = found;
    }
    QVERIFY(history);
    // Newest first: the Written entry, then the read-back with its note.
    QCOMPARE(history->entryAt(1).note, QStringLiteral("buzzes at D 12"));
    auto *model = history->findChild<QAbstractItemModel *>();
    int noteColumn = -1;
    // The column is found by its heading, so that columns may move without breaking the test.
    for (int column = 0; column < model->columnCount(); ++column) {
        if (model->headerData(column, Qt::Horizontal).toString() == u"Note")
            noteColumn = column;
    }
    QVERIFY(noteColumn >= 0);
    QCOMPARE(model->index(1, noteColumn).data().toString(), QStringLiteral("buzzes at D 12"));
    // Row 0 here is the Written entry, `second`; the timeline lists the same entries the other way
    // round, with `first` at row 0.
    history->selectEntry(0);
    answerNoteDialog(QStringLiteral("smooth"));
    buttonOf(history, QStringLiteral("Note…"))->click();
    QCOMPARE(model->index(0, noteColumn).data().toString(), QStringLiteral("smooth"));
    QCOMPARE(h.window().history().entry(second)->note, QStringLiteral("smooth"));
    history->close();
}

// Follows a point the whole way: chosen in the table, compared, applied to the board, then written
// to flash. The simulator keeps its flash in a state file, so the test can see that the Write got
// there and not only that the window says so.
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
    // Starting from what the board holds and altering just these two is what makes the comparison
    // below list two changes.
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
    // Pressed through the accessibility interface, the way a screen reader would do it, not with
    // click().
    QAccessibleInterface *compare = QAccessible::queryAccessibleInterface(
        buttonOf(timeline, QStringLiteral("Compare with the board…")));
    QVERIFY(compare && compare->actionInterface());
    compare->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // A button pressed this way is shown pressed a moment first.
    QTRY_VERIFY(h.window().compareDialog());
    CompareDialog *dialog = h.window().compareDialog();
    QCOMPARE(dialog->tickedChanges().size(), 2);
    buttonOf(dialog, QStringLiteral("Apply"))->click();
    // Applying goes over the serial line and takes a while, so the summary is polled. The boxes of
    // the main window are checked only after it reports success.
    QTRY_VERIFY2(dialog->summary().contains(QStringLiteral("now holds every applied value")),
                 qPrintable(dialog->summary()));
    QCOMPARE(h.spinBox("RollPspinBox")->value(), 15);
    QCOMPARE(h.spinBox("PitchPOWERspinBox")->value(), 180);
    // The last row is the board's present state. It is counted anew at each try, because the
    // number of rows can change while waiting.
    QTRY_COMPARE(cell(pointsTable(timeline), pointsTable(timeline)->rowCount() - 1,
                      QStringLiteral("Roll P")),
                 QStringLiteral("15"));
    // The state file holds wire values, so 15 is looked for as 15000.
    buttonOf(dialog, QStringLiteral("Write"))->click();
    QTRY_VERIFY(TestData::fileContents(state).contains("15000"));
    // The Write is an entry of its own, and the timeline marks it.
    h.window().history().waitForBackgroundWork();
    // One Write is the entry seeded at the start, the other the Write just made.
    QTRY_VERIFY2(plotDescription(timeline, QStringLiteral("Roll P"))
                     .contains(QStringLiteral("2 written to flash")),
                 qPrintable(plotDescription(timeline, QStringLiteral("Roll P"))));
}

void TimelineTest::version1EntriesJoinTheirBoard_data()
{
    // How a version-1 entry named the connected board: "path" its /dev path, "link" a link to
    // it elsewhere, "dev link" a link under /dev (here /dev/fd/N, open in this process).
    QTest::addColumn<QString>("named");
    QTest::newRow("its path") << QStringLiteral("path");
    QTest::newRow("a link to it") << QStringLiteral("link");
    QTest::newRow("a link to it under /dev") << QStringLiteral("dev link");
}

// Version 1 kept the port as it was given; the history reads it as the device's one name, and
// the timeline lists it on that board, not as a board of its own.
void TimelineTest::version1EntriesJoinTheirBoard()
{
    QFETCH(QString, named);
    ConnectedWindow h;
    // The name alone isn't a path; the links and open() below need the one under /dev.
    const QString devicePath = QStringLiteral("/dev/") + device(h);
    // Open so that /dev/fd/N leads to the device. O_NOCTTY keeps the terminal from becoming this
    // process's controlling terminal.
    const int opened = ::open(QFile::encodeName(devicePath).constData(), O_RDWR | O_NOCTTY);
    QVERIFY(opened >= 0);
    // The descriptor must stay open to the end, since /dev/fd/N exists only that long. The guard
    // also closes it when a QVERIFY leaves the function early.
    const auto closeDevice = qScopeGuard([opened] { ::close(opened); });
    QTemporaryDir links;
    const QString link = links.filePath(QStringLiteral("usb-gimbal-if00"));
    QVERIFY(QFile::link(devicePath, link));
    // The last form is relative, "fd/N" without "/dev/", so it covers a name whose directory part
    // has to be filled in before it can be resolved.
    const QString written = named == u"path"   ? devicePath
                            : named == u"link" ? link
                                               : QStringLiteral("fd/%1").arg(opened);
    // Checks the naming by itself first, so a failure here points to portShortIdentity() and not
    // to the history or the view.
    QCOMPARE(portShortIdentity(written), device(h));
    addEntry(device(h), 1, withRollP(12000), Origin::ReadBack);
    // Stored first under a port of its own. If the old name weren't read as the board, the entry
    // would show up as a second device.
    const QString older = addEntry(QStringLiteral("ttyUSB9"), 2, withRollP(13000), Origin::Written);
    const QString file = HistoryStore::defaultFolder() + u'/' + older + QStringLiteral(".json");
    QByteArray json = TestData::fileContents(file);
    // These edits match the text of the file exactly, with its spacing and its version number. If
    // toJson() changes either, replace() finds nothing and says nothing, so this text has to
    // change with it.
    json.replace("\"version\": 3", "\"version\": 1");
    json.replace("\"port\": \"ttyUSB9\"", "\"port\": \"" + written.toUtf8() + '"');
    QVERIFY(TestData::writeFile(file, json));
    h.readBack();
    h.window().history().waitForBackgroundWork();

    TimelineView *timeline = openTimeline(h);
    QVERIFY(timeline);
    auto *devices = timeline->findChild<QComboBox *>();
    QVERIFY(devices);
    // One device means that the version 1 entry has joined the board.
    QCOMPARE(devices->count(), 1);
    QVERIFY2(devices->currentText().startsWith(device(h)), qPrintable(devices->currentText()));
    // Three entries and what the board holds now.
    QCOMPARE(pointsTable(timeline)->rowCount(), 4);
    QCOMPARE(cell(pointsTable(timeline), 1, QStringLiteral("Roll P")), QStringLiteral("13"));
}

// The entries are at 08:00, 09:40 and 09:41, so the middle of the plot, about 50 minutes in, lies
// in the long first step.
void TimelineTest::aStepHoldsItsValueUntilTheNextPoint()
{
    ConnectedWindow h;
    addEntry(QStringLiteral("ttyUSB7"), 0, withRollP(12000), Origin::ReadBack);
    addEntry(QStringLiteral("ttyUSB7"), 100, withRollP(18000), Origin::ReadBack);
    addEntry(QStringLiteral("ttyUSB7"), 101, withRollP(15000), Origin::ReadBack);
    TimelineView *timeline = openTimeline(h);
    QVERIFY(timeline);
    // The board itself has no entries here, yet it keeps index 0.
    timeline->findChild<QComboBox *>()->setCurrentIndex(1);
    QChartView *plot = plotOf(timeline, QStringLiteral("Roll P"));
    QVERIFY(plot);
    // Halfway between the first two entries the first one's value holds, not one between.
    const QRect area = plotArea(plot);
    QTest::mouseMove(plot->viewport(), QPoint(area.left() + area.width() / 2, area.center().y()));
    // A line sloping from 12 to 18 would be at about 15 here. A held value is told with "from" and
    // the span it covers, a point itself with "at"; the :40:00 is where the next point ends the
    // span.
    const QString held = pointed(timeline);
    QVERIFY2(held.startsWith(QStringLiteral("Roll P 12 from ")), qPrintable(held));
    QVERIFY2(held.contains(QStringLiteral(":40:00")), qPrintable(held));
}

// Guards against marks that hide the line when there are many: it counts pixels of the marks'
// colour inside the plot and in the strip below it.
void TimelineTest::manyWritesLeaveThePlotsReadable()
{
    ConnectedWindow h;
    for (int write = 0; write < 200; ++write)
        addEntry(device(h), write, withRollP(10000 + write % 7 * 1000), Origin::Written);
    // The last Write, number 199, holds 13 (199 % 7 = 3), so this 16 is news and is recorded as a
    // read-back. The count of Writes stays at 200.
    h.readBack(TestData::reportOf(withRollP(16000)));
    h.window().history().waitForBackgroundWork();
    TimelineView *timeline = openTimeline(h);
    QVERIFY(timeline);
    QChartView *plot = plotOf(timeline, QStringLiteral("Roll P"));
    QVERIFY(plot);
    QVERIFY2(plot->accessibleDescription().contains(QStringLiteral("200 written to flash.")),
             qPrintable(plot->accessibleDescription()));
    // The Writes' marks take a lane under the time axis: none cover the plot, and the line
    // shows.
    const QRect area = plotArea(plot);
    const QImage picture = plot->grab(area).toImage();
    // The colour of the marks for Writes. The shares below are measured against it, so it has to
    // change together with the marks.
    const QColor written(0x2a, 0x9d, 0x4a);
    QVERIFY2(shareOf(picture, written) < 0.005,
             qPrintable(QString::number(shareOf(picture, written))));
    // Without this, an empty plot would pass the check above. The line is drawn in the palette's
    // highlight colour.
    QVERIFY(shareOf(picture, plot->palette().color(QPalette::Highlight)) > 0.005);
    // The strip begins on the first pixel row below the plot area and is one line of text high.
    // Over 2 % of it must be in the marks' colour, which shows that they were moved and not
    // dropped.
    const QImage lane = plot->grab(QRect(area.left(), area.bottom() + 1, area.width(),
                                         plot->fontMetrics().height()))
                            .toImage();
    QVERIFY2(shareOf(lane, written) > 0.02, qPrintable(QString::number(shareOf(lane, written))));
}

// The first two points are 30 seconds apart on a plot that spans three days, too close for the
// mouse. The keys step from point to point whatever the scale.
void TimelineTest::pointsOfOneMinuteAreReachedByKeyboard()
{
    ConnectedWindow h;
    addEntry(QStringLiteral("ttyUSB7"), 1, withRollP(12000), Origin::ReadBack, {}, 10);
    addEntry(QStringLiteral("ttyUSB7"), 1, withRollP(13000), Origin::ReadBack, {}, 40);
    addEntry(QStringLiteral("ttyUSB7"), 90, withRollP(14000), Origin::ReadBack);
    // Another evening, days later.
    addEntry(QStringLiteral("ttyUSB7"), 3 * 24 * 60, withRollP(16000), Origin::ReadBack);
    TimelineView *timeline = openTimeline(h);
    QVERIFY(timeline);
    timeline->findChild<QComboBox *>()->setCurrentIndex(1);
    QChartView *plot = plotOf(timeline, QStringLiteral("Roll P"));
    QVERIFY(plot);
    // Key events are for the plot that has the focus, which here is Roll P.
    plot->setFocus();
    QTest::keyClick(plot, Qt::Key_Home);
    QVERIFY2(pointed(timeline).startsWith(QStringLiteral("Roll P 12 at ")),
             qPrintable(pointed(timeline)));
    // Only minutes and seconds are matched, so the test doesn't settle the hour in which a time is
    // shown.
    QVERIFY2(pointed(timeline).contains(QStringLiteral(":01:10")), qPrintable(pointed(timeline)));
    QTest::keyClick(plot, Qt::Key_Right);
    QVERIFY2(pointed(timeline).startsWith(QStringLiteral("Roll P 13 at ")),
             qPrintable(pointed(timeline)));
    QVERIFY2(pointed(timeline).contains(QStringLiteral(":01:40")), qPrintable(pointed(timeline)));
    QTest::keyClick(plot, Qt::Key_Return);
    // Return chooses the point in the table too: row 1 is the second entry, the 13.
    QAccessibleTableInterface *table = pointsTable(timeline);
    QCOMPARE(table->selectedRowCount(), 1);
    QCOMPARE(table->selectedRows().constFirst(), 1);
    // Page Down: the first point of the next session.
    QTest::keyClick(plot, Qt::Key_PageDown);
    QVERIFY2(pointed(timeline).startsWith(QStringLiteral("Roll P 16 at ")),
             qPrintable(pointed(timeline)));
    // Back to the first point of the session before, the 12, and not to its last, the 14. The
    // 90-minute entry belongs to the same session as the first two, which is why Page Down passed
    // over it.
    QTest::keyClick(plot, Qt::Key_PageUp);
    QVERIFY2(pointed(timeline).startsWith(QStringLiteral("Roll P 12 at ")),
             qPrintable(pointed(timeline)));
}

// The points span 5930 seconds, so the two that are 30 seconds apart lie within 0.5 % of the
// width. Zoomed to about a tenth of that span they are some 5 % apart, enough for the mouse to
// find both.
void TimelineTest::pointsOfOneMinuteAreReachedByZoom()
{
    ConnectedWindow h;
    addEntry(QStringLiteral("ttyUSB7"), 1, withRollP(12000), Origin::ReadBack, {}, 10);
    addEntry(QStringLiteral("ttyUSB7"), 1, withRollP(13000), Origin::ReadBack, {}, 40);
    // In the same session, an hour and a half later: the two of one minute share a pixel.
    addEntry(QStringLiteral("ttyUSB7"), 100, withRollP(14000), Origin::ReadBack);
    TimelineView *timeline = openTimeline(h);
    QVERIFY(timeline);
    timeline->findChild<QComboBox *>()->setCurrentIndex(1);
    QChartView *plot = plotOf(timeline, QStringLiteral("Roll P"));
    QVERIFY(plot);
    // A drag over the start of the plot zooms to it.
    const QRect area = plotArea(plot);

    // Starts one pixel inside the plot area, so that the press falls within it. The move between
    // press and release is what makes it a drag and not a click.
    QTest::mousePress(plot->viewport(), Qt::LeftButton, {},
                      QPoint(area.left() + 1, area.center().y()));
    QTest::mouseMove(plot->viewport(), QPoint(area.left() + area.width() / 10, area.center().y()));
    QTest::mouseRelease(plot->viewport(), Qt::LeftButton, {},
                        QPoint(area.left() + area.width() / 10, area.center().y()));
    // The plot says the span it shows, to the second.
    QVERIFY2(plot->accessibleDescription().contains(QStringLiteral(" Shown from ")),
             qPrintable(plot->accessibleDescription()));
    const QStringList after = hoveredAcross(timeline, plot);
    // "at" is said only on a point itself, so these filters leave out the values held between
    // points.
    const QStringList first = after.filter(QStringLiteral("Roll P 12 at "));
    const QStringList second = after.filter(QStringLiteral("Roll P 13 at "));
    QVERIFY2(!first.isEmpty() && !second.isEmpty(), qPrintable(after.join(u'\n')));
    QVERIFY(first.constFirst().contains(QStringLiteral(":01:10")));
    QVERIFY(second.constFirst().contains(QStringLiteral(":01:40")));
    // Panned to the end through the bar of the time shown, the last point is in sight.
    QAccessibleInterface *bar =
        findAccessible(QAccessible::queryAccessibleInterface(timeline),
                       QStringLiteral("Time shown"), QAccessible::ScrollBar);
    QVERIFY(bar && bar->valueInterface());
    // First shows that the last point is out of sight, or finding it after the pan would prove
    // nothing.
    QVERIFY(hoveredAcross(timeline, plot).filter(QStringLiteral("Roll P 14 at ")).isEmpty());
    bar->valueInterface()->setCurrentValue(bar->valueInterface()->maximumValue());
    QVERIFY(!hoveredAcross(timeline, plot).filter(QStringLiteral("Roll P 14 at ")).isEmpty());
    // Fit all shows the whole again.
    QTest::keyClick(timeline, Qt::Key_0, Qt::ControlModifier);
    QVERIFY(!hoveredAcross(timeline, plot).filter(QStringLiteral("Roll P 14 at ")).isEmpty());
}

// Checks a note in the description, in the line about the point and as ink on the plot, then
// writes two more without leaving the plot.
void TimelineTest::notesAreOnThePlotAndWrittenFromThere()
{
    ConnectedWindow h;
    const QString noted =
        addEntry(device(h), 1, withRollP(12000), Origin::Written, QStringLiteral("buzzes at D 12"));
    const QString later = addEntry(device(h), 30, withRollP(15000), Origin::ReadBack);
    // Equal to the newest entry, so it adds none and the two ids above remain the board's only
    // entries.
    h.readBack(TestData::reportOf(withRollP(15000)));
    h.window().history().waitForBackgroundWork();
    TimelineView *timeline = openTimeline(h);
    QVERIFY(timeline);
    QChartView *plot = plotOf(timeline, QStringLiteral("Roll P"));
    QVERIFY(plot);
    QVERIFY2(
        plot->accessibleDescription().contains(QStringLiteral("1 with a note: buzzes at D 12.")),
        qPrintable(plot->accessibleDescription()));
    plot->setFocus();
    QTest::keyClick(plot, Qt::Key_Home);
    QVERIFY2(pointed(timeline).endsWith(QStringLiteral("note: buzzes at D 12")),
             qPrintable(pointed(timeline)));
    // The note's text is drawn above the plot area, where the plot has nothing else.
    const QRect area = plotArea(plot);
    // One line of text high, ending just above the plot area.
    const QImage lane = plot->grab(QRect(area.left(), area.top() - plot->fontMetrics().height() - 1,
                                         area.width(), plot->fontMetrics().height()))
                            .toImage();
    // Measures the ink: pixels whose channels differ from the background by 300 or more in sum,
    // out of 765 at most. The wide tolerance leaves faint blends with the background out, so over
    // 3 % takes real strokes of text.
    QVERIFY(1 - shareOf(lane, plot->palette().color(QPalette::Base), 300) > 0.03);

    // Written from the plot: its menu's Note… is for the point chosen there.
    QTest::keyClick(plot, Qt::Key_Return);
    // The Return just pressed chose the first point, and the action takes its point from that
    // choice.
    QAction *note = nullptr;
    for (QAction *action : plot->actions()) {
        if (action->text() == u"Note…")
            note = action;
    }
    QVERIFY(note);
    // Armed first, as trigger() returns only when the note dialog has been answered.
    answerNoteDialog(QStringLiteral("smooth at D 10"));
    note->trigger();
    QCOMPARE(h.window().history().entry(noted)->note, QStringLiteral("smooth at D 10"));
    QVERIFY2(pointed(timeline).endsWith(QStringLiteral("note: smooth at D 10")),
             qPrintable(pointed(timeline)));

    // A double click on a point writes its note too.
    int at = -1;
    // Moves along the plot until the 15 is said to be "at" the mouse, and stops at that x. If it
    // is never found, `at` stays -1 and the check below fails before any double click.
    for (int x = area.left(); x <= area.right() && at < 0; ++x) {
        QTest::mouseMove(plot->viewport(), QPoint(x, area.center().y()));
        if (pointed(timeline).startsWith(QStringLiteral("Roll P 15 at ")))
            at = x;
    }
    QVERIFY(at >= 0);
    answerNoteDialog(QStringLiteral("better"));
    QTest::mouseDClick(plot->viewport(), Qt::LeftButton, {}, QPoint(at, area.center().y()));
    QCOMPARE(h.window().history().entry(later)->note, QStringLiteral("better"));
}

// Values are as shown, not in wire thousandths. `highest` is the most the axis may reach: with 120
// among tens it must stay at 20 or below, though the largest value is 120. `leftOut` tells whether
// a value is expected outside the axis. With only two values neither can be called the odd one, so
// 10 and 90 both stay on.
void TimelineTest::anOutlierLeavesTheOtherValuesReadable_data()
{
    QTest::addColumn<QList<qint32>>("rollDs");
    QTest::addColumn<double>("highest");
    QTest::addColumn<bool>("leftOut");
    QTest::newRow("one far above") << QList<qint32>{10, 10, 11, 10, 120, 10} << 20.0 << true;
    QTest::newRow("one far below") << QList<qint32>{60, 61, 60, 2, 60, 62} << 70.0 << true;
    QTest::newRow("a spread, none left out") << QList<qint32>{10, 20, 30, 40, 50} << 60.0 << false;
    QTest::newRow("two values, none left out") << QList<qint32>{10, 90} << 100.0 << false;
}

void TimelineTest::anOutlierLeavesTheOtherValuesReadable()
{
    QFETCH(QList<qint32>, rollDs);
    QFETCH(double, highest);
    QFETCH(bool, leftOut);
    ConnectedWindow h;
    // One entry a minute, each value turned into wire thousandths: 120 becomes 120000.
    for (int at = 0; at < rollDs.size(); ++at) {
        WireValues values = TestData::standardValues();
        values[RollD] = rollDs.at(at) * 1000;
        addEntry(QStringLiteral("ttyUSB7"), at, values, Origin::ReadBack);
    }
    TimelineView *timeline = openTimeline(h);
    QVERIFY(timeline);
    timeline->findChild<QComboBox *>()->setCurrentIndex(1);
    QChartView *plot = plotOf(timeline, QStringLiteral("Roll D"));
    QVERIFY(plot);
    auto *axis = qobject_cast<QValueAxis *>(plot->chart()->axes(Qt::Vertical).constFirst());
    QVERIFY(axis);
    const qint32 most = *std::max_element(rollDs.cbegin(), rollDs.cend());
    const qint32 least = *std::min_element(rollDs.cbegin(), rollDs.cend());
    const double interval = axis->tickInterval();
    // The thousandth of a tick interval allows for rounding in floating point, so an axis that
    // ends at 20 isn't failed for a stray last digit.
    QVERIFY2(axis->max() <= highest + interval / 1000, qPrintable(QString::number(axis->max())));
    // Some value is off the axis when the axis stops short of the largest or starts above the
    // smallest. That has to be true in the rows with an outlier and false in the others.
    QCOMPARE(axis->max() < most || axis->min() > least, leftOut);
    // Round ticks, few enough to read.
    const double ticks = (axis->max() - axis->min()) / axis->tickInterval();
    QVERIFY2(ticks >= 2 && ticks <= 9, qPrintable(QString::number(ticks)));
    // The lowest tick must be a whole multiple of the interval: a start of 50 with steps of 5
    // passes, a start of 52 doesn't.
    QVERIFY(std::abs(std::round(axis->min() / interval) * interval - axis->min()) <
            interval / 1000);
    QCOMPARE(plot->accessibleDescription().contains(QStringLiteral("far from the others")),
             leftOut);
    // Picks the outlier by its size: in the first row the largest value is 120, so that is named;
    // in the second the largest is 62, so it must be the smallest, 2.
    if (leftOut)
        QVERIFY2(plot->accessibleDescription().contains(
                     QStringLiteral("drawn at the edge with its value: %1.")
                         .arg(most > 99 ? most : least)),
                 qPrintable(plot->accessibleDescription()));
}

// Looks into the pictures themselves for the colour of the line, since a file of the right size
// could still be blank.
void TimelineTest::aSavedPictureShowsThePlots()
{
    ConnectedWindow h;
    addEntry(device(h), 1, withRollP(12000), Origin::ReadBack);
    addEntry(device(h), 2, withRollP(15000), Origin::Written);
    h.readBack(TestData::reportOf(withRollP(15000)));
    TimelineView *timeline = openTimeline(h);
    QVERIFY(timeline);
    QTemporaryDir scratch;
    const QString fileName = scratch.filePath(QStringLiteral("plots.png"));
    // Armed before the click on the button, which opens the file dialog and waits for it.
    answerFileDialog(fileName);
    QPushButton *save = buttonOf(timeline, QStringLiteral("Save image…"));
    QVERIFY(save);
    save->click();
    // Null if the file is absent or can't be read as an image, so this also proves that it was
    // written.
    QImage picture(fileName);
    QVERIFY(!picture.isNull());
    QChartView *plot = plotOf(timeline, QStringLiteral("Roll P"));
    // Every group, at the screen's scale.
    QVERIFY(picture.height() >= plot->height() * 5 * plot->devicePixelRatio());
    QVERIFY(shareOf(picture, plot->palette().color(QPalette::Highlight)) > 0.001);

    // Copied, the same picture; a group's own menu copies that group alone.
    buttonOf(timeline, QStringLiteral("Copy image"))->click();
    QCOMPARE(QGuiApplication::clipboard()->image().size(), picture.size());
    // The group is the box that contains the Roll P plot, found by parentage and not by its title.
    QGroupBox *group = nullptr;
    for (QGroupBox *box : timeline->findChildren<QGroupBox *>()) {
        if (box->isAncestorOf(plot))
            group = box;
    }
    QVERIFY(group);
    QAction *copyGroup = nullptr;
    for (QAction *action : group->actions()) {
        if (action->text() == u"Copy image of this group")
            copyGroup = action;
    }
    QVERIFY(copyGroup);
    copyGroup->trigger();
    const QImage groupPicture = QGuiApplication::clipboard()->image();
    // A widget's size is in logical pixels and the picture's in device pixels; at a scale of 2 a
    // group 300 high gives 600.
    QCOMPARE(groupPicture.size(), group->size() * group->devicePixelRatio());
    // Less than a third of the whole, so the group's menu can't have copied all the plots.
    QVERIFY(groupPicture.height() < picture.height() / 3);
    QVERIFY(shareOf(groupPicture, plot->palette().color(QPalette::Highlight)) > 0.001);
}

// The file must hold the entries of both devices though the view shows the connected board, in the
// order in which the store lists them.
void TimelineTest::theCsvIsTheHistorysAsTheCliWritesIt()
{
    ConnectedWindow h;
    // A spreadsheet would take a note that starts with "=" for a formula, so it goes through the
    // CSV writer as the awkward case.
    addEntry(device(h), 1, withRollP(12000), Origin::ReadBack, QStringLiteral("=1+1"));
    addEntry(QStringLiteral("ttyUSB7"), 2, withRollP(15000), Origin::Written);
    TimelineView *timeline = openTimeline(h);
    QVERIFY(timeline);
    QTemporaryDir scratch;
    const QString fileName = scratch.filePath(QStringLiteral("history.csv"));
    answerFileDialog(fileName);
    buttonOf(timeline, QStringLiteral("Save as CSV…"))->click();
    const QByteArray saved = TestData::fileContents(fileName);
    // Built with the same header() and row() functions from a fresh reading of the store. The test
    // therefore ties the saved file to them and doesn't spell out the format.
    QString expected = HistoryCsv::header();
    for (const HistoryEntry &entry : HistoryStore().list().entries)
        expected += HistoryCsv::row(entry);
    QCOMPARE(QString::fromUtf8(saved), expected);
    QVERIFY(saved.contains("ttyUSB7"));
}

// No read-back and no entries: the plot still exists and can be found, but must be hidden, with
// the sentence in its place.
void TimelineTest::noHistoryIsASentenceNotEmptyPlots()
{
    ConnectedWindow h;
    TimelineView *timeline = openTimeline(h);
    QVERIFY(timeline);
    QChartView *plot = plotOf(timeline, QStringLiteral("Roll P"));
    QVERIFY(plot);
    QVERIFY(!plot->isVisible());
    // The label has to be visible as well as have the text, as a hidden one would tell the user
    // nothing.
    bool said = false;
    for (QLabel *label : timeline->findChildren<QLabel *>())
        said = said || (label->isVisible() && label->text().startsWith(u"Nothing to draw yet"));
    QVERIFY(said);
}

void TimelineTest::compareSaysWhyItIsOff_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("why");
    // The rows are, in order, the 12, the 150, the read-back of 14, which differs from the entry
    // before it and so is recorded, and the board now. That makes the board row 3.
    QTest::newRow("the board now") << 3 << QStringLiteral("what the board holds now");
    QTest::newRow("a value out of range") << 1 << QStringLiteral("cannot be compared");
}

void TimelineTest::compareSaysWhyItIsOff()
{
    QFETCH(int, row);
    QFETCH(QString, why);
    ConnectedWindow h;
    addEntry(device(h), 1, withRollP(12000), Origin::ReadBack);
    addEntry(device(h), 2, withRollP(150000), Origin::CliRead);
    h.readBack(TestData::reportOf(withRollP(14000)));
    h.window().history().waitForBackgroundWork();
    TimelineView *timeline = openTimeline(h);
    QVERIFY(timeline);
    QVERIFY(pointsTable(timeline)->selectRow(row));
    // A disabled button must say why: the reason is looked for in its tooltip and, for screen
    // readers, in its accessible description.
    QPushButton *compare = buttonOf(timeline, QStringLiteral("Compare with the board…"));
    QVERIFY(!compare->isEnabled());
    QVERIFY2(compare->toolTip().contains(why), qPrintable(compare->toolTip()));
    QAccessibleInterface *button = QAccessible::queryAccessibleInterface(compare);
    QVERIFY(button->text(QAccessible::Description).contains(why));
    // An ordinary entry turns the button on again, so it was off because of the row chosen and not
    // for some lasting reason.
    QVERIFY(pointsTable(timeline)->selectRow(0));
    QVERIFY(compare->isEnabled());
}

// One entry is the count where English needs its singular, "entry" and "point". German is expected
// to fall back to English, plurals included, and Chinese uses a form of its own.
void TimelineTest::countsAreSaidInTheLanguagesPlurals_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("board");
    QTest::addColumn<QString>("plot");
    QTest::newRow("English") << QStringLiteral("en_US") << QStringLiteral("ttyUSB7 (1 entry)")
                             << QStringLiteral("1 point, a history entry.");
    QTest::newRow("German, so English")
        << QStringLiteral("de_DE") << QStringLiteral("ttyUSB7 (1 entry)")
        << QStringLiteral("1 point, a history entry.");
    QTest::newRow("Simplified Chinese")
        << QStringLiteral("zh_CN") << QStringLiteral("ttyUSB7（1 条记录）")
        << QStringLiteral("1 个点，每个点是一条历史记录。");
}

void TimelineTest::countsAreSaidInTheLanguagesPlurals()
{
    QFETCH(QString, language);
    QFETCH(QString, board);
    QFETCH(QString, plot);
    // Before the window is made, so that its texts are already built in this language.
    WindowTranslation::install(QLocale(language));
    // Translators belong to the application and would outlive this row, leaving later tests to
    // look for English text in a translated window. The guard takes them out even when a check
    // fails and the function returns early.
    const auto untranslate = qScopeGuard([] {
        for (QTranslator *translator : qApp->findChildren<QTranslator *>()) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
    });
    ConnectedWindow h;
    addEntry(QStringLiteral("ttyUSB7"), 1, withRollP(12000), Origin::ReadBack);
    TimelineView *timeline = openTimeline(h);
    QVERIFY(timeline);
    auto *devices = timeline->findChild<QComboBox *>();
    // Index 1 is "ttyUSB7" with its single entry; the connected board stands before it.
    QCOMPARE(devices->itemText(1), board);
    devices->setCurrentIndex(1);
    // The plot's accessible name is translated too, so it has to be looked up by the name in the
    // language installed.
    const QString name = QCoreApplication::translate("MainWindow", "Roll P");
    QVERIFY2(plotDescription(timeline, name).startsWith(plot),
             qPrintable(plotDescription(timeline, name)));
    timeline->close();
}

// Supplies main() with a QApplication, which the windows need, and runs the private slots of the
// class as tests. The class has Q_OBJECT in a .cpp file, so the moc output has to be included
// below it.
QTEST_MAIN(TimelineTest)
#include "tst_timeline.moc"

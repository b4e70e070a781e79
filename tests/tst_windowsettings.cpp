// SPDX-License-Identifier: GPL-3.0-or-later
#include "comparedialog.h"
#include "flashmarks.h"
#include "historydialog.h"
#include "historystore.h"
#include "modaldialogs.h"
#include "parameterhelp.h"
#include "profile.h"
#include "simulatorprocess.h"
#include "testdata.h"
#include "waits.h"
#include "windowactions.h"
#include "windowharness.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <sys/mount.h>
#include <unistd.h>

using namespace Protocol;
using TestData::readRequestBytes;
using TestData::reportOf;
using TestData::standardValues;
using TestData::valuesWith;

namespace {

// Drives the settings window through saving, loading, comparing, applying, reverting, its history
// and closing, and checks what it shows, what it sends and what lands on disk. Some cases connect
// to a simulator process, which answers by itself; the others play the controller by hand, writing
// reports, expiring read retries and comparing the bytes sent. A loaded file or history entry
// opens the compare dialog, Apply sends the ticked values and asks for a report, and Write puts
// them in flash. The cases share one scratch folder and the default history folder, and the latter
// is emptied before each case. The constants here index both the wire values and parameterTable().
constexpr int PitchP = 0, RollP = 3, PitchPower = 6;

// The close question's note for these changes: one a line, none broken inside.
QString closeQuestionChanges(const QStringList &changes)
{
    // Only the joined changes get no-break spaces, so a message box can wrap the heading but not a
    // change. "Roll P 12 → 15" has four spaces and all four are replaced; the line feeds between
    // changes stay.
    return QStringLiteral("Not written to flash:\n") +
           QString(changes.join(u'\n')).replace(u' ', QChar::Nbsp);
}

// A window connected to a simulator, its parameters read back.
void connectAndRead(WindowHarness &h)
{
    // A failed QVERIFY in here records the failure but returns from this helper only, so the
    // calling test runs on. The read-back is fired by hand instead of waiting for the window's
    // timer, and the last check retries because the simulator's report comes in through the event
    // loop.
    h.clickConnect();
    QVERIFY(h.window().isConnected());
    h.fireReadBack();
    QTRY_VERIFY(h.window().areParametersLoaded());
}

// Finds a button by its exact label, so the caller must spell it as shown, the one-character
// ellipsis of "Compare…" included. The first match wins and nullptr means no such button; many
// callers use the result at once, so a renamed button ends the run there instead of failing a
// check.
QPushButton *dialogButton(QDialog *dialog, const QString &text)
{
    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// Presses Apply and waits until the dialog says the controller holds every applied value.
bool applyAndWaitUntilHeld(CompareDialog *dialog)
{
    // The click only starts the apply. The dialog's summary changes when the controller's report
    // has come back, so the wait has to keep events running, which qWaitFor does. False means the
    // time ran out; callers then print the summary to show where the dialog stopped.
    dialogButton(dialog, QStringLiteral("Apply"))->click();
    return QTest::qWaitFor([dialog] {
        return dialog->summary().contains(QStringLiteral("now holds every applied value"));
    });
}

// The folder the window under test keeps its history in. Tests delete it, replace it with a file
// or mount over it, so it must be the same path the window uses.
QString historyFolder()
{
    return HistoryStore::defaultFolder();
}

// Returns the stored entries, newest first, once pending writes are done. The order matters: the
// store works in the background and queues its answer to the window, so the work is waited for
// first and the queued events are delivered next. Some tests call this only for that effect and
// drop the result.
QList<HistoryEntry> historyEntries(MainWindow &window)
{
    window.history().waitForBackgroundWork();
    QCoreApplication::processEvents();
    return window.history().list().entries;
}

} // namespace

// Qt Test calls the private slots in the order declared, except init(), which it runs before every
// case and every data row. A slot ending in _data supplies the rows for the slot of the same name
// without the suffix.
class WindowSettingsTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void actionsSayWhyTheyAreDisabled();
    void contextMenuOffersTheActions();
    void saveWritesTheFreshReport();
    void saveThroughTheFileDialog();
    void refusedSaveChangesNothing_data();
    void refusedSaveChangesNothing();
    void loadCompareApplyMarksAndWrite();
    void badFilesAreRefusedAndNothingIsSent_data();
    void badFilesAreRefusedAndNothingIsSent();
    void droppedFileOpensTheCompareDialog();
    void fileDroppedWhileTheReadBackIsPending();
    void notConnectedTheDialogIsReadOnly();
    void readBacksAddHistoryEntriesWhenChanged();
    void lastReadBackPortIsChosenOnTheNextStart();
    void unwritableHistoryIsSaidOnce_data();
    void unwritableHistoryIsSaidOnce();
    void historyDialogRestoresAnEntry();
    void devicePulledDuringApply();
    void unansweredApplyOffersApplyAndWrite();
    void applyAgainOnceTheControllerAnswers();
    void undoDuringApplyIsNoValueNotTaken();
    void closeQuestionListsUnwrittenValues();
    void exitDuringASaveWaitsForTheFile_data();
    void exitDuringASaveWaitsForTheFile();
    void revertSendsTheFlashValuesBack();
    void windowClosedWhileComparing();
    void dialogOfAnEndedConnectionWritesNothing();
    void afterAFirmwareUpdateInTheWindowOnly();

private:
    // Lives as long as the test object, so files stay from one case to the next and init() does
    // not clear them. Each test therefore uses file names of its own, and data-driven tests take
    // theirs from the row's tag; a reused name could make a "no such file" or "not written" check
    // meaningless.
    QTemporaryDir scratch;
};

// removeRecursively() does nothing when the path is absent or is a plain file. A test that puts a
// file in the folder's place has to remove it itself, or later cases start without a usable
// history.
void WindowSettingsTest::init()
{
    // Each case starts with no history.
    QDir(historyFolder()).removeRecursively();
}

// Walks through three states: not connected, connected but waiting for values, and values read.
// Load is enabled in the first, where a file can still be compared offline, disabled in the
// second, where there is nothing settled to compare with, and enabled again in the third.
void WindowSettingsTest::actionsSayWhyTheyAreDisabled()
{
    WindowHarness h;
    WindowActions *actions = h.window().settingsActions();
    QVERIFY(!actions->saveAction()->isEnabled());
    QVERIFY(actions->saveAction()->toolTip().contains(QStringLiteral("Not connected")));
    QVERIFY(actions->loadAction()->isEnabled());
    QVERIFY(actions->historyAction()->isEnabled());
    QVERIFY(!actions->revertAction()->isEnabled());
    QCOMPARE(actions->saveAction()->shortcut(), QKeySequence(QKeySequence::Save));
    QCOMPARE(actions->loadAction()->shortcut(), QKeySequence(QKeySequence::Open));
    QCOMPARE(actions->historyAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_H));

    // Connecting alone is not enough for Save. The window has no values from the controller until
    // a report arrives, and the tool tip has to give that as the reason instead of the earlier
    // "Not connected".
    h.clickConnect();
    QVERIFY(!actions->saveAction()->isEnabled());
    QVERIFY(actions->saveAction()->toolTip().contains(QStringLiteral("Waiting")));
    QVERIFY(!actions->loadAction()->isEnabled());
    h.fireReadBack();
    h.controller().write(reportOf(standardValues()));
    QTRY_VERIFY(actions->saveAction()->isEnabled());
    QVERIFY(actions->loadAction()->isEnabled());
    QVERIFY(actions->revertAction()->toolTip().contains(QStringLiteral("in flash")));
    // The form stays as built: no menu bar, one item in the status bar.
    QVERIFY(!h.window().findChild<QMenuBar *>());
    // Counts every label below the status bar, so adding a permanent widget with a label there
    // makes this fail.
    QCOMPARE(h.statusBar()->findChildren<QLabel *>().size(), 1);
}

// The event goes to a child widget, not to the window, as a right click on the form would. It
// passes only if the request reaches the window's menu from there.
void WindowSettingsTest::contextMenuOffersTheActions()
{
    WindowHarness h;
    h.window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&h.window()));
    QWidget *label = h.window().findChild<QLabel *>(QStringLiteral("label"));
    // Falls back to the Read button when the form has no label by that name, so the test still has
    // a child to click on.
    QWidget *target = label ? label : h.button("ReadpushButton");
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2),
                            target->mapToGlobal(QPoint(2, 2)));
    // sendEvent() returns only after the handler does. The menu must therefore be opened without
    // blocking; one run with exec() would hold the test here with nobody to close it.
    QCoreApplication::sendEvent(target, &event);
    QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QStringList texts;
    for (QAction *action : menu->actions())
        texts.append(action->text());
    QVERIFY(texts.contains(QStringLiteral("Save settings to a file…")));
    QVERIFY(texts.contains(QStringLiteral("Load settings from a file…")));
    QVERIFY(texts.contains(QStringLiteral("History…")));
    QVERIFY(texts.contains(QStringLiteral("Revert to the values in flash")));
    menu->close();
}

// Shows that a save takes its values from a new report and not from the boxes. Roll P is set
// normally, reaches the simulator as 15000 and is saved as such. Pitch P is changed to 33 on
// screen only, so the file must hold the simulator's 20000 and not 33000.
void WindowSettingsTest::saveWritesTheFreshReport()
{
    SimulatorProcess simulator;
    QVERIFY(simulator.isRunning());
    WindowHarness h(simulator.devicePath());
    connectAndRead(h);
    h.spinBox("RollPspinBox")->setValue(15);
    {
        // A value the controller never got: the file must not have it.
        const QSignalBlocker quiet(h.spinBox("PitchPspinBox"));
        h.spinBox("PitchPspinBox")->setValue(33);
    }
    const QString fileName = scratch.filePath(QStringLiteral("saved.json"));
    h.window().saveFreshReportTo(fileName);
    // The save first has to ask for a report and wait for it, so the file may be read only after
    // this message.
    QTRY_VERIFY(h.statusBar()->currentMessage().startsWith(QStringLiteral("Saved to")));
    QVERIFY(h.statusBar()->currentMessage().contains(fileName));
    const Result<Profile> profile = Profile::fromJson(TestData::fileContents(fileName));
    QVERIFY2(profile, qPrintable(profile.failure().detail));
    QVERIFY(profile->readFromController);
    QCOMPARE(profile->wireValues[RollP], 15000);
    QCOMPARE(profile->wireValues[PitchP], 20000);
}

void WindowSettingsTest::saveThroughTheFileDialog()
{
    SimulatorProcess simulator;
    QVERIFY(simulator.isRunning());
    WindowHarness h(simulator.devicePath());
    connectAndRead(h);
    const QString fileName = scratch.filePath(QStringLiteral("chosen.json"));
    QString suggested;
    // Must be set up before the trigger: the file dialog is modal and is answered from inside its
    // own event loop. The suggested name is taken before selectFile() replaces it, and it is
    // checked right after trigger() returns.
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY(qobject_cast<QFileDialog *>(QApplication::activeModalWidget()));
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        suggested = dialog->selectedFiles().value(0);
        dialog->selectFile(fileName);
        // accept() is protected in QFileDialog but public in QDialog, hence the cast; being
        // virtual, it still runs the file dialog's own version.
        static_cast<QDialog *>(dialog)->accept();
    });
    h.window().settingsActions()->saveAction()->trigger();
    // In the documents folder where there is one; the name carries the date and time.
    QVERIFY2(QFileInfo(suggested).fileName().startsWith(QStringLiteral("gimbal-settings-") +
                                                        QDate::currentDate().toString(Qt::ISODate)),
             qPrintable(suggested));
    QTRY_VERIFY(QFile::exists(fileName));
    QTRY_VERIFY(h.statusBar()->currentMessage().contains(fileName));
}

void WindowSettingsTest::refusedSaveChangesNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a folder in place of the file") << QStringLiteral("folder");
    QTest::newRow("a read-only folder") << QStringLiteral("read-only");
    QTest::newRow("a disk that fills") << QStringLiteral("full");
}

// Each row makes the write fail in a different place: the target is a directory, the file system
// takes no writes, or space runs out. In each the user must get one message naming the file, what
// was on disk must be unchanged, and the connection must survive.
void WindowSettingsTest::refusedSaveChangesNothing()
{
    QFETCH(QString, kind);
    const QString folder = scratch.filePath(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(QDir().mkpath(folder));
    QString fileName = folder + QStringLiteral("/saved.json");
    bool mounted = false;
    // Set before the mount so that an early return, such as a failed QVERIFY or the skip, still
    // unmounts. It captures the flag by reference, so it sees the value at the end. The window and
    // simulator are declared later and so are gone by the time it runs.
    const auto unmount = qScopeGuard([&] {
        if (mounted)
            ::umount(QFile::encodeName(folder).constData());
    });
    if (kind == u"folder") {
        QVERIFY(QDir().mkpath(fileName));
    } else {
        // Root writes wherever a mode allows nothing; a small or read-only mount stops it too.
        mounted =
            ::geteuid() == 0 && ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs",
                                        kind == u"read-only" ? MS_RDONLY : 0, "size=16k") == 0;
        // Without root, or where mounting is refused, only the folder row is tested and the other
        // two are skipped.
        if (!mounted)
            QSKIP("needs root to mount a small tmpfs");
        if (kind == u"full") {
            // A profile the user had there stays as it was.
            QVERIFY(TestData::writeFile(fileName, "a user's profile"));
            // Unbuffered, because a buffered QFile would accept data into memory and report
            // success on a full disk. The loop ends when write() returns an error or nothing
            // written; 512 bytes at a time, 16 KiB of space is used up within 32 rounds.
            QFile filler(folder + QStringLiteral("/filler"));
            QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            while (filler.write(QByteArray(512, 'x')) > 0) {
            }
        }
    }
    // Taken after the disk is filled and before the save, so the later comparison covers just what
    // the save did.
    const QByteArray before = TestData::fileContents(fileName);

    SimulatorProcess simulator;
    QVERIFY(simulator.isRunning());
    WindowHarness h(simulator.devicePath());
    connectAndRead(h);
    // Has to exist before the save starts. The failure box is modal, and without something to
    // press OK the test would wait on it.
    ModalDialogAnswerer answerer(ModalDialogAnswerer::clickButton(QStringLiteral("OK")));
    h.window().saveFreshReportTo(fileName);
    QTRY_COMPARE(answerer.boxesSeen(), 1);
    const QString text = answerer.boxes().first().text;
    QVERIFY2(text.contains(fileName), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("not saved")));
    if (kind == u"folder")
        QVERIFY(QFileInfo(fileName).isDir());
    else
        QCOMPARE(TestData::fileContents(fileName), before);
    QVERIFY(h.window().isConnected());
}

// Follows one file the whole way: compare, apply, mark as unwritten, write, unmark. The state file
// is the simulator's flash, which lets the test tell values the controller merely runs with from
// values it has stored.
void WindowSettingsTest::loadCompareApplyMarksAndWrite()
{
    const QString state = scratch.filePath(QStringLiteral("flash.state"));
    SimulatorProcess simulator({QStringLiteral("--state"), state});
    QVERIFY(simulator.isRunning());
    WindowHarness h(simulator.devicePath());
    connectAndRead(h);
    const WireValues before = h.window().boxValues();
    const QString fileName = scratch.filePath(QStringLiteral("tuned.json"));
    WireValues fileValues = before;
    // Two parameters with different scaling: Roll P 15000 on the wire is 15 in its box, while
    // Pitch power is 180 in both. The rest equals the controller's values, so exactly two changes
    // come up ticked.
    fileValues[RollP] = 15000;
    fileValues[PitchPower] = 180;
    QVERIFY(TestData::writeFile(fileName, Profile::fromController(fileValues).toJson()));

    h.window().openProfile(fileName);
    CompareDialog *dialog = h.window().compareDialog();
    QVERIFY(dialog);
    QVERIFY(!dialog->isReadOnly());
    QCOMPARE(dialog->tickedChanges().size(), 2);
    QVERIFY(dialog->isTicked(RollP));
    QVERIFY(dialog->isTicked(PitchPower));
    // Pitch P is the same in the file and the window, so there is nothing to send and its row
    // cannot be ticked.
    QVERIFY(!dialog->isTickable(PitchP));

    QVERIFY2(applyAndWaitUntilHeld(dialog), qPrintable(dialog->summary()));
    QCOMPARE(h.spinBox("RollPspinBox")->value(), 15);
    QCOMPARE(h.spinBox("PitchPOWERspinBox")->value(), 180);
    QVERIFY(FlashMarks::isMarked(h.spinBox("RollPspinBox")));
    QVERIFY(FlashMarks::isMarked(h.spinBox("PitchPOWERspinBox")));
    QVERIFY(!FlashMarks::isMarked(h.spinBox("PitchPspinBox")));
    // The flash value quoted is the one from the read-back before the apply, 18000 on the wire,
    // shown in box units as 18. The parameter's usual help must follow it and not be replaced.
    QCOMPARE(h.spinBox("RollPspinBox")->toolTip(),
             QStringLiteral("Not written to flash yet; flash holds 18\n") +
                 parameterHelp(parameterTable()[RollP]));
    QVERIFY(h.window().settingsActions()->revertAction()->isEnabled());
    // The values before the apply are in the history.
    bool kept = false;
    for (const HistoryEntry &entry : historyEntries(h.window()))
        kept = kept || entry.values == before;
    QVERIFY(kept);
    // Apply must not reach flash. The state file may not exist yet at this point, which counts as
    // not written.
    QVERIFY(!QFile::exists(state) || !TestData::fileContents(state).contains("15000"));

    QPushButton *write = dialogButton(dialog, QStringLiteral("Write"));
    QVERIFY(write && write->isVisible());
    write->click();
    // Taken as written once the board reports after the write.
    QTRY_VERIFY(!FlashMarks::isMarked(h.spinBox("RollPspinBox")));
    QVERIFY(!FlashMarks::isMarked(h.spinBox("PitchPOWERspinBox")));
    QVERIFY(!h.window().settingsActions()->revertAction()->isEnabled());
    // Retried because the simulator is another process and may finish its state file after the
    // window has seen the report.
    QTRY_VERIFY(TestData::fileContents(state).contains("15000"));
}

// Starts from a valid profile and spoils one thing per row by replacing bytes, so each row fails
// for that reason only. The reason column holds the key the message must name; rows without one
// are refused as a whole.
void WindowSettingsTest::badFilesAreRefusedAndNothingIsSent_data()
{
    const QByteArray good = Profile::fromController(standardValues()).toJson();
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QByteArray missing = good;
    // Renaming a key takes the known one away and adds an unknown one. The message has to name the
    // unknown one, which is what the user can find in the file.
    missing.replace("\"gyroRollKp\"", "\"gyroRollKpX\"");
    QTest::newRow("unknown key") << missing << QString() << QStringLiteral("gyroRollKpX");
    QByteArray twice = good;
    // A repeated name is still well-formed JSON, so a parser's own syntax check does not catch it.
    // The two values here differ, 18000 and 1, and choosing either in silence could send a value
    // the user did not mean.
    twice.replace("\"gyroRollKp\": 18000", "\"gyroRollKp\": 18000, \"gyroRollKp\": 1");
    QTest::newRow("a key twice") << twice << QString() << QStringLiteral("gyroRollKp");
    QByteArray notNumber = good;
    notNumber.replace("18000", "\"eighteen\"");
    QTest::newRow("not a number") << notNumber << QString() << QStringLiteral("gyroRollKp");
    QTest::newRow("not JSON") << QByteArray("hello") << QString() << QString();
    // The bytes FF and FE never occur in UTF-8, so this cannot be decoded even though the braces
    // and quotes around them look right.
    QTest::newRow("not UTF-8") << QByteArray("{\"format\": \"\xff\xfe\"}") << QString()
                               << QString();
    // 1024 × 1024 + 1 = 1048577 bytes, a single byte over the limit the row is named for.
    QTest::newRow("over 1 MiB") << QByteArray(1024 * 1024 + 1, ' ') << QString() << QString();
    QTest::newRow("a folder") << QByteArray() << QStringLiteral("folder") << QString();
    QTest::newRow("no such file") << QByteArray() << QStringLiteral("missing") << QString();
}

void WindowSettingsTest::badFilesAreRefusedAndNothingIsSent()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    ConnectedWindow h;
    h.readBack();
    const QString fileName = scratch.filePath(QString::fromLatin1(QTest::currentDataTag()));
    if (kind == u"folder")
        QVERIFY(QDir().mkpath(fileName));
    else if (kind != u"missing")
        QVERIFY(TestData::writeFile(fileName, contents));
    ModalDialogAnswerer answerer(ModalDialogAnswerer::clickButton(QStringLiteral("OK")));
    h.window().openProfile(fileName);
    QTRY_COMPARE(answerer.boxesSeen(), 1);
    const QString text = answerer.boxes().first().text;
    QVERIFY2(text.contains(fileName), qPrintable(text));
    // Rows with no reason pass this line whatever the text says, since a string contains the empty
    // one; for them the file name and "Nothing was sent" are the real checks.
    QVERIFY2(text.contains(reason), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Nothing was sent")));
    QVERIFY(!h.window().compareDialog());
    // Opening a file must not put even a read request on the line. The earlier readBack() has
    // finished, so any byte seen here comes from openProfile().
    QCOMPARE(h.bytesSentMeanwhile(), QByteArray());
    if (kind.isEmpty())
        QCOMPARE(TestData::fileContents(fileName), contents);
}

void WindowSettingsTest::droppedFileOpensTheCompareDialog()
{
    ConnectedWindow h;
    h.readBack();
    const QString fileName = scratch.filePath(QStringLiteral("dropped.json"));
    QVERIFY(TestData::writeFile(fileName,
                                Profile::fromController(valuesWith({{RollP, 15000}})).toJson()));
    // The events keep only a pointer to the mime data, so it has to outlive both of them.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(fileName)});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&h.window(), &enter);
    // A widget that does not accept the enter event gets no drop in a real drag. Sending the drop
    // directly below would hide that, hence the separate check.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&h.window(), &drop);
    QVERIFY(h.window().compareDialog());
    QCOMPARE(h.window().compareDialog()->tickedChanges().size(), 1);
    // Showing the differences sends nothing; only Apply may.
    QCOMPARE(h.bytesSentMeanwhile(), QByteArray());
}

// The window is connected but readBack() is not called, so no values are known. Comparing now
// would measure the file against boxes that do not show the controller, so the file is refused
// with a message and not kept for later.
void WindowSettingsTest::fileDroppedWhileTheReadBackIsPending()
{
    ConnectedWindow h;
    const QString fileName = scratch.filePath(QStringLiteral("early.json"));
    QVERIFY(TestData::writeFile(fileName, Profile::fromController(standardValues()).toJson()));
    ModalDialogAnswerer answerer(ModalDialogAnswerer::clickButton(QStringLiteral("OK")));
    h.window().openProfile(fileName);
    QTRY_COMPARE(answerer.boxesSeen(), 1);
    QVERIFY(answerer.boxes().first().text.contains(fileName));
    QVERIFY(answerer.boxes().first().text.contains(QStringLiteral("still being read")));
    QVERIFY(!h.window().compareDialog());
    QCOMPARE(h.bytesSentMeanwhile(), QByteArray());
}

void WindowSettingsTest::notConnectedTheDialogIsReadOnly()
{
    WindowHarness h;
    const QString fileName = scratch.filePath(QStringLiteral("offline.json"));
    QVERIFY(TestData::writeFile(fileName, Profile::fromController(standardValues()).toJson()));
    h.window().openProfile(fileName);
    CompareDialog *dialog = h.window().compareDialog();
    QVERIFY(dialog);
    QVERIFY(dialog->isReadOnly());
    QVERIFY(!dialogButton(dialog, QStringLiteral("Apply"))->isEnabled());
    // Compared with the boxes, which show zeros before any read-back.
    QVERIFY(!dialog->isTickable(RollP));
    QVERIFY(dialog->summary().contains(QStringLiteral("Not connected")));
}

// The number of entries goes 1, 1, 2. A second report with the same values adds nothing; one that
// differs only in Roll P adds a new entry in front.
void WindowSettingsTest::readBacksAddHistoryEntriesWhenChanged()
{
    ConnectedWindow h;
    h.readBack();
    QCOMPARE(historyEntries(h.window()).size(), 1);
    h.readBack();
    QCOMPARE(historyEntries(h.window()).size(), 1);
    h.readBack(reportOf(valuesWith({{RollP, 15000}})));
    const auto entries = historyEntries(h.window());
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries.first().values[RollP], 15000);
    // The entry's port may be shorter than the device path, without its leading folder, so the end
    // of the path is compared and not the whole.
    QVERIFY(h.controller().devicePath().endsWith(entries.first().port));
    QCOMPARE(entries.first().origin, HistoryEntry::Origin::ReadBack);
}

// Started again with several ports, the window offers the one the controller last answered on.
void WindowSettingsTest::lastReadBackPortIsChosenOnTheNextStart()
{
    PseudoTerminalPair other;
    ConnectedWindow h;
    h.readBack();
    // Besides the count, this makes sure the entry is stored before the next window starts and
    // looks for it.
    QCOMPARE(historyEntries(h.window()).size(), 1);
    h.clickDisconnect();
    // The controller's port is put second on purpose. Index 1 can then only come from the history,
    // because without history the window picks index 0, as the last check shows.
    const QStringList ports{other.devicePath(), h.controller().devicePath()};
    MainWindow next(ports);
    QCOMPARE(next.findChild<QComboBox *>(QStringLiteral("comboBox"))->currentIndex(), 1);

    QDir(historyFolder()).removeRecursively();
    MainWindow withoutHistory(ports);
    QCOMPARE(withoutHistory.findChild<QComboBox *>(QStringLiteral("comboBox"))->currentIndex(), 0);
}

void WindowSettingsTest::unwritableHistoryIsSaidOnce_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("history folder is a file") << QStringLiteral("file");
    QTest::newRow("a parent is a file") << QStringLiteral("parent");
    QTest::newRow("read-only") << QStringLiteral("read-only");
}

// Reading parameters must go on working when the history cannot be stored. The user is told in the
// status bar on the first failure only, and whatever occupies the folder's place is left alone.
void WindowSettingsTest::unwritableHistoryIsSaidOnce()
{
    QFETCH(QString, kind);
    const QString folder = historyFolder();
    const QString parent = QFileInfo(folder).path();
    bool mounted = false;
    if (kind == u"file") {
        QVERIFY(QDir().mkpath(parent));
        QVERIFY(TestData::writeFile(folder, "a user's file"));
    } else if (kind == u"parent") {
        // The folder has to go before a file can take its name. The history folder's path then
        // runs through a plain file and cannot be created.
        QDir(parent).removeRecursively();
        QVERIFY(TestData::writeFile(parent, "a user's file"));
    } else {
        QVERIFY(QDir().mkpath(folder));
        mounted = ::geteuid() == 0 && ::mount("tmpfs", QFile::encodeName(folder).constData(),
                                              "tmpfs", MS_RDONLY, "size=64k") == 0;
        if (!mounted) {
            // Taking away the write bit is enough for an ordinary user but does not stop root, who
            // needs the read-only mount; if that fails too, the row is skipped.
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
            if (::geteuid() == 0)
                QSKIP("root writes into a read-only folder and cannot mount one here");
        }
    }
    // Unmounts first, since the lines after it act on the real folder beneath. QFile::remove()
    // does not delete directories, so each call takes effect only in the row that put a file at
    // that path. Write permission is given back so that init() can delete the folder for the next
    // case.
    const auto cleanUp = qScopeGuard([&] {
        if (mounted)
            ::umount(QFile::encodeName(folder).constData());
        QFile::remove(parent);
        QFile::remove(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });

    ConnectedWindow h;
    h.readBack();
    QTRY_VERIFY2(
        h.statusBar()->currentMessage().startsWith(QStringLiteral("The history is not kept")),
        qPrintable(h.statusBar()->currentMessage()));
    // Said once: later read-backs show only their own message.
    h.readBack(reportOf(valuesWith({{RollP, 15000}})));
    h.window().history().waitForBackgroundWork();
    // The store's answer is queued to the window: it must not say the failure again.
    Waits::watchNothingHappen();
    QCOMPARE(h.statusBar()->currentMessage(), QStringLiteral("Read the data successfully!"));
    QVERIFY(h.window().areParametersLoaded());
    QCOMPARE(h.spinBox("RollPspinBox")->value(), 15);
    if (kind == u"file")
        QCOMPARE(TestData::fileContents(folder), QByteArray("a user's file"));
}

// Choosing an old entry leads to the same compare dialog as a file. The boxes show 15 after the
// second report, and entry 1 is the older one with 18, so the single change offered goes to 18000.
void WindowSettingsTest::historyDialogRestoresAnEntry()
{
    ConnectedWindow h;
    h.readBack();
    h.readBack(reportOf(valuesWith({{RollP, 15000}})));
    // Called for its waiting only: the dialog opened next must find both entries already stored.
    historyEntries(h.window());
    h.window().settingsActions()->historyAction()->trigger();
    auto *dialog = h.window().findChild<HistoryDialog *>();
    QVERIFY(dialog);
    QCOMPARE(dialog->entryCount(), 2);
    QCOMPARE(dialog->entryAt(0).values[RollP], 15000);
    dialog->selectEntry(1);
    dialogButton(dialog, QStringLiteral("Compare…"))->click();
    CompareDialog *compare = h.window().compareDialog();
    QVERIFY(compare);
    QCOMPARE(compare->tickedChanges().size(), 1);
    QCOMPARE(compare->tickedChanges().first().to, 18000);
}

// The connection is lost after the values were sent but before the report that would confirm them.
// The dialog must say which values had gone out, by their display names, and allow no further
// Apply.
void WindowSettingsTest::devicePulledDuringApply()
{
    ConnectedWindow h;
    h.readBack();
    const QString fileName = scratch.filePath(QStringLiteral("pulled.json"));
    QVERIFY(TestData::writeFile(
        fileName,
        Profile::fromController(valuesWith({{RollP, 15000}, {PitchPower, 180}})).toJson()));
    h.window().openProfile(fileName);
    CompareDialog *dialog = h.window().compareDialog();
    QVERIFY(dialog);
    dialogButton(dialog, QStringLiteral("Apply"))->click();
    // Both lines went out and the read-back was asked for; then the device goes.
    const QByteArray sent = h.sentBytes(readRequestBytes.size() + 40);
    QVERIFY(sent.contains("vmp gyroRollKp 15000"));
    QVERIFY(sent.endsWith(readRequestBytes));
    // Closing the controller's side is what the window sees when the device is unplugged; the
    // window has to notice and disconnect by itself.
    h.controller().closeControllerEnd();
    QTRY_VERIFY(!h.window().isConnected());
    QVERIFY2(dialog->summary().contains(QStringLiteral("Sent before that: Roll P, Pitch power")),
             qPrintable(dialog->summary()));
    QVERIFY(dialog->isReadOnly());
}

namespace {

// Opens a file with Roll P 15 and Pitch power 180 and applies both; returns once the lines and
// the read request went out.
CompareDialog *applyFromAFile(WindowHarness &h, const QString &fileName)
{
    if (!TestData::writeFile(
            fileName,
            Profile::fromController(valuesWith({{RollP, 15000}, {PitchPower, 180}})).toJson()))
        return nullptr;
    // Needs a window whose parameters have been read with Roll P 18 and Pitch power 120; with
    // other values the ticked changes and the lines below would not match. A nullptr means one of
    // the steps failed, which callers check before using the dialog.
    h.window().openProfile(fileName);
    CompareDialog *dialog = h.window().compareDialog();
    if (!dialog)
        return nullptr;
    dialogButton(dialog, QStringLiteral("Apply"))->click();
    // The lines go out in parameter order, Roll P scaled to 15000 and Pitch power as it is, 22 and
    // 26 bytes long. Comparing the whole output with them plus the read request also shows that no
    // unchanged parameter was sent.
    const QByteArray lines = "vmp gyroRollKp 15000 \nvmp maxPWMmotorPitch 180 \n";
    if (h.sentBytes(lines.size() + readRequestBytes.size()) != lines + readRequestBytes)
        return nullptr;
    return dialog;
}

} // namespace

// The controller stops answering after an apply: the dialog does not stay on "Applying" but
// says so and offers Apply again and Write, which work once the controller answers.
void WindowSettingsTest::unansweredApplyOffersApplyAndWrite()
{
    ConnectedWindow h;
    h.readBack();
    CompareDialog *dialog = applyFromAFile(h, scratch.filePath(QStringLiteral("silent.json")));
    QVERIFY(dialog);
    // Starts at 2 because the apply's own read request was the first attempt, already consumed by
    // applyFromAFile(). Each expiry brings one more request until the attempts are used up; the
    // expiry after the loop finds none left and makes the window give up.
    for (int retry = 2; retry <= MainWindow::ReadBackAttempts; ++retry) {
        h.expireReadRetry();
        QCOMPARE(h.sentBytes(readRequestBytes.size()), readRequestBytes);
    }
    h.expireReadRetry();
    QTRY_VERIFY2(dialog->summary().contains(QStringLiteral("did not answer")),
                 qPrintable(dialog->summary()));
    QVERIFY(!dialog->summary().contains(QStringLiteral("Applying")));
    QPushButton *apply = dialogButton(dialog, QStringLiteral("Apply"));
    QPushButton *write = dialogButton(dialog, QStringLiteral("Write"));
    QVERIFY(apply->isEnabled());
    // isHidden() asks whether the button itself was hidden, whatever the state of its parents.
    QVERIFY(write && !write->isHidden());
}

// The controller answers again after an unanswered apply, each request as it comes: Apply again
// ends in what it holds.
void WindowSettingsTest::applyAgainOnceTheControllerAnswers()
{
    ConnectedWindow h;
    h.readBack();
    CompareDialog *dialog = applyFromAFile(h, scratch.filePath(QStringLiteral("again.json")));
    QVERIFY(dialog);
    for (int retry = 2; retry <= MainWindow::ReadBackAttempts; ++retry) {
        h.expireReadRetry();
        QCOMPARE(h.sentBytes(readRequestBytes.size()), readRequestBytes);
    }
    h.expireReadRetry();
    QTRY_VERIFY(dialogButton(dialog, QStringLiteral("Apply"))->isEnabled());
    // The boxes already show 15 and 180 from the first apply, yet both lines must go out again:
    // with no answer, the window cannot know that the controller took them.
    dialogButton(dialog, QStringLiteral("Apply"))->click();
    const QByteArray lines = "vmp gyroRollKp 15000 \nvmp maxPWMmotorPitch 180 \n";
    QCOMPARE(h.sentBytes(lines.size() + readRequestBytes.size()), lines + readRequestBytes);
    const QByteArray report = reportOf(valuesWith({{RollP, 15000}, {PitchPower, 180}}));
    h.controller().write(report);
    // The number of further reads is left open. Each pass expires the wait, answers a request if
    // one came, and stops when none did; whatever is sent here must be a read request and never a
    // parameter line.
    for (int retry = 2; retry <= MainWindow::ReadBackAttempts; ++retry) {
        h.expireReadRetry();
        const QByteArray asked = h.bytesSentMeanwhile();
        if (asked.isEmpty())
            break;
        QCOMPARE(asked, readRequestBytes);
        h.controller().write(report);
    }
    h.expireReadRetry();
    QTRY_VERIFY2(dialog->summary().contains(QStringLiteral("now holds every applied value")),
                 qPrintable(dialog->summary()));
}

// Undo while the apply's report is on its way: the values changed back are no values the
// controller did not take.
void WindowSettingsTest::undoDuringApplyIsNoValueNotTaken()
{
    ConnectedWindow h;
    h.readBack();
    CompareDialog *dialog = applyFromAFile(h, scratch.filePath(QStringLiteral("undone.json")));
    QVERIFY(dialog);
    QAction *undo = h.window().settingsActions()->undoAction();
    QVERIFY(undo->isEnabled());
    // Undo takes back both applied values in one step and sends them at once, without waiting for
    // the apply's report.
    undo->trigger();
    const QByteArray back = "vmp gyroRollKp 18000 \nvmp maxPWMmotorPitch 120 \n";
    // The expected text serves only for its length, 22 + 26 = 48 bytes; the contents are checked
    // line by line, so the order in which undo sends them does not matter.
    QByteArray sent = h.sentBytes(back.size());
    QVERIFY2(sent.contains("vmp gyroRollKp 18000") && sent.contains("vmp maxPWMmotorPitch 120"),
             sent.constData());
    // The report answers the apply's request, from before the undo.
    h.controller().write(reportOf(valuesWith({{RollP, 15000}, {PitchPower, 180}})));
    QTRY_VERIFY(!h.window().isReadPending());
    QTRY_VERIFY(!dialog->summary().contains(QStringLiteral("Applying")));
    QVERIFY2(!dialog->summary().contains(QStringLiteral("did not take")),
             qPrintable(dialog->summary()));
    QVERIFY(dialog->notTaken().isEmpty());
    QCOMPARE(h.spinBox("RollPspinBox")->value(), 18);
    QCOMPARE(h.spinBox("PitchPOWERspinBox")->value(), 120);
}

void WindowSettingsTest::closeQuestionListsUnwrittenValues()
{
    ConnectedWindow h;
    // These values become what flash is taken to hold, so the question must say 12 → 15 and 200 →
    // 180. They differ from the standard 18 and 120 to show that the old values come from the
    // report.
    h.readBack(reportOf(valuesWith({{RollP, 12000}, {PitchPower, 200}})));
    h.spinBox("RollPspinBox")->setValue(15);
    h.spinBox("PitchPOWERspinBox")->setValue(180);
    ModalDialogAnswerer answerer(ModalDialogAnswerer::clickButton(QStringLiteral("Cancel")));
    // close() returns false because Cancel was pressed. The question is modal and answered inside
    // the call, so the count can be checked without waiting.
    QVERIFY(!h.window().close());
    QCOMPARE(answerer.boxesSeen(), 1);
    const SeenMessageBox &box = answerer.boxes().first();
    QCOMPARE(box.title, QStringLiteral("GUI Closed"));
    QCOMPARE(box.text, QStringLiteral("Please make sure the parameter has been written into the "
                                      "flash, exit the program now?"));
    QCOMPARE(box.buttonTexts, (QStringList{QStringLiteral("Exit"), QStringLiteral("Cancel")}));
    QCOMPARE(box.defaultButtonText, QStringLiteral("Cancel"));
    QCOMPARE(box.informativeText, closeQuestionChanges({QStringLiteral("Roll P 12 → 15"),
                                                        QStringLiteral("Pitch power 200 → 180")}));
}

void WindowSettingsTest::exitDuringASaveWaitsForTheFile_data()
{
    QTest::addColumn<bool>("answered");
    QTest::newRow("the board answers: written, then the close question") << true;
    QTest::newRow("the board is silent: why not, and the window stays") << false;
}

// Exit while a save waits for the controller's values: the file is written, then the close
// question comes; or the user hears why not, and decides again.
void WindowSettingsTest::exitDuringASaveWaitsForTheFile()
{
    QFETCH(bool, answered);
    ConnectedWindow h;
    h.window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&h.window()));
    h.readBack();
    const QString fileName =
        scratch.filePath(answered ? QStringLiteral("saved-then-exit.json")
                                  : QStringLiteral("unanswered-then-exit.json"));
    h.window().saveFreshReportTo(fileName);
    QCOMPARE(h.sentBytes(readRequestBytes.size()), readRequestBytes);
    // Two different boxes can appear, so the answer goes by title: Exit for the close question, OK
    // for any other. In the silent row the OK must not close the window.
    ModalDialogAnswerer answerer([](QMessageBox *box) {
        const QString answer = box->windowTitle() == QStringLiteral("GUI Closed")
                                   ? QStringLiteral("Exit")
                                   : QStringLiteral("OK");
        ModalDialogAnswerer::clickButton(answer)(box);
    });
    // The first close is put off, not asked about: no box yet, and the window stays visible while
    // the file is outstanding.
    QVERIFY(!h.window().close());
    QCOMPARE(answerer.boxesSeen(), 0);
    QVERIFY(h.window().isVisible());
    if (!answered) {
        // The first request was already consumed above, so the first pass only lets it expire;
        // each later pass expects a new request and expires that as well. After the last one the
        // read fails, and the save with it.
        for (int request = 1; request <= SessionPolicy::window().requestsPerRead; ++request) {
            if (request > 1)
                QCOMPARE(h.sentBytes(readRequestBytes.size()), readRequestBytes);
            h.expireReadRetry();
        }
        QTRY_COMPARE(answerer.boxesSeen(), 1);
        QCOMPARE(answerer.boxes().first().title, QStringLiteral("Not saved"));
        QVERIFY2(!QFile::exists(fileName), TestData::fileContents(fileName).constData());
        QVERIFY(h.window().isVisible());
        QVERIFY(h.statusBar()->currentMessage().startsWith(
            QStringLiteral("The settings were not saved")));
        return;
    }
    // 25000 instead of the 18000 read earlier, so the saved file proves it was made from this
    // report and not from values the window already had.
    h.controller().write(reportOf(valuesWith({{RollP, 25000}})));
    QTRY_VERIFY(QFile::exists(fileName));
    // Nobody calls close() again here. The window itself resumes the exit once the file is
    // written, asks the question and goes when it is answered.
    QTRY_VERIFY(!h.window().isVisible());
    QCOMPARE(answerer.boxesSeen(), 1);
    QCOMPARE(answerer.boxes().first().title, QStringLiteral("GUI Closed"));
    const Result<Profile> profile = Profile::fromJson(TestData::fileContents(fileName));
    QVERIFY2(profile, qPrintable(profile.failure().detail));
    QCOMPARE(profile->wireValues[RollP], 25000);
}

// The target is the value from the read-back, 18. Revert sends it as an ordinary parameter line,
// "18000" on the wire and 22 bytes like the line before, and with no difference to flash left it
// clears the mark and disables itself.
void WindowSettingsTest::revertSendsTheFlashValuesBack()
{
    ConnectedWindow h;
    h.readBack();
    h.spinBox("RollPspinBox")->setValue(15);
    QCOMPARE(h.sentBytes(22), QByteArray("vmp gyroRollKp 15000 \n"));
    QVERIFY(FlashMarks::isMarked(h.spinBox("RollPspinBox")));
    QAction *revert = h.window().settingsActions()->revertAction();
    QVERIFY(revert->isEnabled());
    revert->trigger();
    QCOMPARE(h.sentBytes(22), QByteArray("vmp gyroRollKp 18000 \n"));
    QCOMPARE(h.spinBox("RollPspinBox")->value(), 18);
    QVERIFY(!FlashMarks::isMarked(h.spinBox("RollPspinBox")));
    QVERIFY(!revert->isEnabled());
}

// The window is destroyed while an apply still waits for its report. It is held by a unique_ptr so
// the test can choose that moment, and the QPointer turning null shows that the dialog went with
// it.
void WindowSettingsTest::windowClosedWhileComparing()
{
    auto h = std::make_unique<ConnectedWindow>();
    h->readBack();
    const QString fileName = scratch.filePath(QStringLiteral("open.json"));
    QVERIFY(TestData::writeFile(fileName,
                                Profile::fromController(valuesWith({{RollP, 15000}})).toJson()));
    h->window().openProfile(fileName);
    QPointer<CompareDialog> dialog = h->window().compareDialog();
    QVERIFY(dialog);
    dialogButton(dialog, QStringLiteral("Apply"))->click();
    h.reset();
    QVERIFY(!dialog);
    // Delivers whatever is still queued, so a late call into the destroyed window or dialog would
    // show up in this test and not in a later one.
    QCoreApplication::processEvents();
}

// A dialog belongs to the connection it was opened on. After a reconnect another board may be on
// the line, so a Write left over from the earlier apply must not make that one store its values.
void WindowSettingsTest::dialogOfAnEndedConnectionWritesNothing()
{
    ConnectedWindow h;
    h.readBack();
    const QString fileName = scratch.filePath(QStringLiteral("board-a.json"));
    const WireValues applied = valuesWith({{RollP, 15000}});
    QVERIFY(TestData::writeFile(fileName, Profile::fromController(applied).toJson()));
    h.window().openProfile(fileName);
    QPointer<CompareDialog> dialog = h.window().compareDialog();
    QVERIFY(dialog);
    dialogButton(dialog, QStringLiteral("Apply"))->click();
    const QByteArray line = "vmp gyroRollKp 15000 \n";
    QCOMPARE(h.sentBytes(line.size() + readRequestBytes.size()), line + readRequestBytes);
    h.controller().write(reportOf(applied));
    QTRY_VERIFY(dialog->summary().contains(QStringLiteral("now holds every applied value")));
    QPushButton *write = dialogButton(dialog, QStringLiteral("Write"));
    QVERIFY(write->isVisible() && write->isEnabled());

    h.clickDisconnect();
    h.clickConnect();
    h.readBack();
    QVERIFY(!write->isEnabled());
    // Emits the signal directly, past the disabled button, to show that the window itself turns
    // the request down. The disabled button is then not the only thing that prevents the write.
    emit dialog->writeRequested();
    QCOMPARE(h.bytesSentMeanwhile(), QByteArray());
}

// A user's whole round, in the window only: tune and save; a firmware update resets the flash;
// load the file, apply, write; find the values from before the apply and bring them back.
void WindowSettingsTest::afterAFirmwareUpdateInTheWindowOnly()
{
    const QString fileName = scratch.filePath(QStringLiteral("my-gimbal.json"));
    {
        // This simulator has no state file, and this scope ends it and its window before the
        // second pair starts. Of the first round only the saved file and the history are carried
        // over.
        SimulatorProcess before;
        QVERIFY(before.isRunning());
        WindowHarness h(before.devicePath());
        connectAndRead(h);
        h.spinBox("RollPspinBox")->setValue(15);
        h.spinBox("PitchPOWERspinBox")->setValue(180);
        h.window().saveFreshReportTo(fileName);
        QTRY_VERIFY(h.statusBar()->currentMessage().startsWith(QStringLiteral("Saved to")));
        h.clickDisconnect();
    }

    // The update: a controller with its flash back at the firmware's values.
    const QString state = scratch.filePath(QStringLiteral("updated.state"));
    SimulatorProcess updated({QStringLiteral("--state"), state});
    QVERIFY(updated.isRunning());
    WindowHarness h(updated.devicePath());
    connectAndRead(h);
    // Confirms that the new controller starts from 18 and not from the 15 tuned before; otherwise
    // the comparison below would have nothing to apply.
    QCOMPARE(h.spinBox("RollPspinBox")->value(), 18);
    h.window().openProfile(fileName);
    QPointer<CompareDialog> loaded = h.window().compareDialog();
    QVERIFY(loaded);
    QCOMPARE(loaded->tickedChanges().size(), 2);
    QVERIFY2(applyAndWaitUntilHeld(loaded), qPrintable(loaded->summary()));
    QVERIFY(FlashMarks::isMarked(h.spinBox("RollPspinBox")));
    QVERIFY(FlashMarks::isMarked(h.spinBox("PitchPOWERspinBox")));
    {
        // The scope removes this answerer before the Write, so later steps run without anything
        // pressing Cancel. The window stays open and the round goes on.
        ModalDialogAnswerer answerer(ModalDialogAnswerer::clickButton(QStringLiteral("Cancel")));
        QVERIFY(!h.window().close());
        QCOMPARE(answerer.boxes().first().informativeText,
                 closeQuestionChanges(
                     {QStringLiteral("Roll P 18 → 15"), QStringLiteral("Pitch power 120 → 180")}));
    }
    dialogButton(loaded, QStringLiteral("Write"))->click();
    QTRY_VERIFY(!FlashMarks::isMarked(h.spinBox("RollPspinBox")));
    QVERIFY(!FlashMarks::isMarked(h.spinBox("PitchPOWERspinBox")));
    QTRY_VERIFY(TestData::fileContents(state).contains("15000"));
    loaded->close();

    // The values from before the apply, found in the history and brought back.
    historyEntries(h.window());
    h.window().settingsActions()->historyAction()->trigger();
    auto *history = h.window().findChild<HistoryDialog *>();
    QVERIFY(history);
    // Newest first: the applied values, then those the update left (the connection's read-back,
    // which the apply's own entry would only repeat).
    QCOMPARE(history->entryAt(0).values[RollP], 15000);
    int beforeApply = -1;
    // Takes the newest entry after row 0 that still has Roll P at 18000, as the number of entries
    // between is not fixed. If there is none, the row stays -1 and the next check fails before
    // entryAt() is called with it.
    for (int row = 1; row < history->entryCount() && beforeApply < 0; ++row) {
        if (history->entryAt(row).values[RollP] == 18000)
            beforeApply = row;
    }
    QVERIFY(beforeApply >= 0);
    QCOMPARE(history->entryAt(beforeApply).values[PitchPower], 120);
    history->selectEntry(beforeApply);
    dialogButton(history, QStringLiteral("Compare…"))->click();
    QPointer<CompareDialog> restoring = h.window().compareDialog();
    // Also rules out that the closed dialog was handed back. Its changes ran from 18 to 15 and 120
    // to 180; the new one has to offer the reverse.
    QVERIFY(restoring && restoring != loaded);
    QCOMPARE(restoring->tickedChanges().size(), 2);
    QVERIFY2(applyAndWaitUntilHeld(restoring), qPrintable(restoring->summary()));
    QCOMPARE(h.spinBox("RollPspinBox")->value(), 18);
    QCOMPARE(h.spinBox("PitchPOWERspinBox")->value(), 120);
    // Flash still holds the loaded file's values until the next Write.
    QVERIFY(FlashMarks::isMarked(h.spinBox("RollPspinBox")));
    // The reference moved with the Write: the tool tip names 15 here, where before the Write the
    // flash still held 18.
    QCOMPARE(h.spinBox("RollPspinBox")->toolTip(),
             QStringLiteral("Not written to flash yet; flash holds 15\n") +
                 parameterHelp(parameterTable()[RollP]));
}

// Supplies main() with an application object and runs the slots. The generated include after it is
// needed because the class has Q_OBJECT in a source file and not in a header.
QTEST_MAIN(WindowSettingsTest)
#include "tst_windowsettings.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
#include "historydialog.h"
#include "historystore.h"
#include "historytablemodel.h"
#include "notedialog.h"
#include "testdata.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace Protocol;
using Origin = HistoryEntry::Origin;

namespace {

// Checks the history dialog against real entry files in a temporary folder, and the note dialog
// against notes near the length limit. Most history tests go the same way: addEntry writes files,
// entryFiles lists them newest first, a HistoryDialog is built from that list, and its rows,
// labels, buttons and signals are checked. The files must therefore be written before the dialog
// is built, and row 0 is the newest entry not dated in the future. The tests share only the
// scratch folder, which init replaces before each run.
constexpr int RollP = 3, PitchPower = 6;

// Matches the whole label, so the "…" must be the single ellipsis character. Callers pass the
// result straight to mouseClick or dereference it, so a renamed button has to be renamed in the
// tests too.
QPushButton *button(HistoryDialog &dialog, const QString &text)
{
    for (QPushButton *candidate : dialog.findChildren<QPushButton *>()) {
        if (candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

} // namespace

// Qt Test runs the private slots as tests, except init and those ending in _data. A _data slot
// fills the table for the test of the same name, which then runs once for each row.
class HistoryDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void showsChangesAgainstTheEntryBeforeOnItsPort();
    void opensOrSavesTheChosenEntry();
    void readsAFullHistoryAsItScrolls();
    void namesSkippedEntries();
    void namesEntriesDatedInTheFutureAndUnusableOnes();
    void actsOnTheChosenEntryWhateverWasAddedSince();
    void saysWhenOnlyTheNewestAreKept_data();
    void saysWhenOnlyTheNewestAreKept();
    void noteDialogCountsCharacters_data();
    void noteDialogCountsCharacters();

private:
    // Entry files as the store names them, `minute` minutes into the test's day.
    void addEntry(int minute, const QString &port, qint32 rollP, qint32 pitchPower,
                  Origin origin = Origin::ReadBack, const QDate &day = QDate(2026, 12, 15));
    // Reads the folder anew at each call; a dialog built earlier keeps working from the list it
    // was given.
    QList<QFileInfo> entryFiles() const { return HistoryStore(folder).entryFilesNewestFirst(); }

    // Held by pointer so that init can replace it; destroying the old QTemporaryDir removes its
    // folder with the entries in it.
    std::unique_ptr<QTemporaryDir> scratch;
    QString folder;
};

// Qt Test calls this before each test and each data row, so no entries carry over from one to the
// next.
void HistoryDialogTest::init()
{
    scratch = std::make_unique<QTemporaryDir>();
    folder = scratch->filePath(QStringLiteral("history"));
    QVERIFY(QDir().mkpath(folder));
}

void HistoryDialogTest::addEntry(int minute, const QString &port, qint32 rollP, qint32 pitchPower,
                                 Origin origin, const QDate &day)
{
    HistoryEntry made;
    // Minutes past 1439 run on into the following days: minute 4999 of the 5,000-entry row is
    // 11:19 on December 18. Distinct minutes therefore always give distinct file names.
    made.time = QDateTime(day, QTime(0, 0), Qt::UTC).addSecs(60 * minute);
    made.port = port;
    // Roll P is in thousandths, so 12000 is shown as 12; pitch power is shown as it is.
    made.values[RollP] = rollP;
    made.values[PitchPower] = pitchPower;
    made.origin = origin;
    // Minute 1 gives 20261215T000100000Z-00001.json. A failed write fails the test, but QVERIFY
    // returns only from this helper, so the caller still runs on.
    QVERIFY(TestData::writeFile(QStringLiteral("%1/%2-00001.json")
                                    .arg(folder, made.time.toString(u"yyyyMMdd'T'HHmmsszzz'Z'")),
                                made.toJson()));
}

void HistoryDialogTest::showsChangesAgainstTheEntryBeforeOnItsPort()
{
    addEntry(1, QStringLiteral("COM3"), 12000, 100);
    addEntry(2, QStringLiteral("COM3"), 12000, 200);
    addEntry(3, QStringLiteral("COM4"), 1000, 100);
    addEntry(4, QStringLiteral("COM3"), 15000, 180, Origin::BeforeApply);
    HistoryDialog dialog(entryFiles());
    QCOMPARE(dialog.entryCount(), 4);
    // Row 0 is minute 4 and is compared with minute 2, the last one on COM3. Against minute 3, on
    // COM4, it would read 1 → 15 and 100 → 180.
    QCOMPARE(dialog.changesAt(0), QStringLiteral("Roll P 12 → 15, Pitch power 200 → 180"));
    QCOMPARE(dialog.changesAt(1), QStringLiteral("first entry for this port"));
    QCOMPARE(dialog.changesAt(2), QStringLiteral("Pitch power 100 → 200"));
    QCOMPARE(dialog.changesAt(3), QStringLiteral("first entry for this port"));
    const QAbstractItemModel *model = dialog.findChild<QTableView *>()->model();
    QCOMPARE(model->index(0, HistoryTableModel::OriginColumn).data().toString(),
             QStringLiteral("before apply"));
    QCOMPARE(model->index(1, HistoryTableModel::PortColumn).data().toString(),
             QStringLiteral("COM4"));
    QCOMPARE(model->index(0, HistoryTableModel::ChangesColumn).data(Qt::ToolTipRole).toString(),
             dialog.changesAt(0));
    // isHidden asks about the label itself; isVisible would be false in any case, since the dialog
    // is not shown.
    QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("notesLabel"))->isHidden());
}

void HistoryDialogTest::opensOrSavesTheChosenEntry()
{
    addEntry(1, QStringLiteral("COM3"), 12000, 200);
    addEntry(2, QStringLiteral("COM3"), 15000, 180);
    HistoryDialog dialog(entryFiles());
    QSignalSpy compare(&dialog, &HistoryDialog::compareRequested);
    QSignalSpy save(&dialog, &HistoryDialog::saveAsProfileRequested);
    // Row 1 is the older entry, with Roll P 12000; a dialog that acted on the newest would send
    // 15000.
    dialog.selectEntry(1);
    QTest::mouseClick(button(dialog, QStringLiteral("Compare…")), Qt::LeftButton);
    QTest::mouseClick(button(dialog, QStringLiteral("Save as profile…")), Qt::LeftButton);
    QCOMPARE(compare.size(), 1);
    QCOMPARE(save.size(), 1);
    QCOMPARE(compare.first().first().value<HistoryEntry>().values[RollP], 12000);
    QCOMPARE(save.first().first().value<HistoryEntry>().values[RollP], 12000);
}

void HistoryDialogTest::readsAFullHistoryAsItScrolls()
{
    // Two full batches and a part of one, so that fetching also has to end on a short batch.
    const int total = HistoryTableModel::Batch * 2 + 5;
    for (int minute = 0; minute < total; ++minute)
        addEntry(minute, QStringLiteral("COM3"), 1000 * (minute % 90), 100);
    HistoryDialog dialog(entryFiles());
    QCOMPARE(dialog.entryCount(), HistoryTableModel::Batch);
    // The last row shown still knows the one before it, not yet shown.
    const int last = HistoryTableModel::Batch - 1;
    // Row r is minute total - 1 - r, so the last row of the first batch is minute Batch + 5 and
    // the one before it Batch + 4. Pitch power stays at 100, so only Roll P is named.
    QCOMPARE(dialog.changesAt(last), QStringLiteral("Roll P %1 → %2")
                                         .arg((total - 1 - last - 1) % 90)
                                         .arg((total - 1 - last) % 90));
    auto *table = dialog.findChild<QTableView *>();
    // A view asks for more rows as it scrolls; here the model is asked directly until it has none
    // left.
    while (table->model()->canFetchMore({}))
        table->model()->fetchMore({});
    QCOMPARE(dialog.entryCount(), total);
    QCOMPARE(dialog.changesAt(total - 1), QStringLiteral("first entry for this port"));
}

void HistoryDialogTest::namesSkippedEntries()
{
    addEntry(1, QStringLiteral("COM3"), 12000, 200);
    // JSON cut off in the middle, under a name later than both real entries: it would be row 0 if
    // it were not skipped.
    QVERIFY(TestData::writeFile(folder + QStringLiteral("/20261215T213000000Z-00001.json"),
                                "{\"format\": "));
    addEntry(2, QStringLiteral("COM3"), 15000, 200);
    HistoryDialog dialog(entryFiles());
    QCOMPARE(dialog.entryCount(), 2);
    QCOMPARE(dialog.changesAt(0), QStringLiteral("Roll P 12 → 15"));
    auto *notes = dialog.findChild<QLabel *>(QStringLiteral("notesLabel"));
    QVERIFY(!notes->isHidden());
    QVERIFY(notes->text().contains(u"1"));
    QVERIFY(notes->toolTip().contains(u"20261215T213000000Z-00001.json: not JSON"));
}

void HistoryDialogTest::namesEntriesDatedInTheFutureAndUnusableOnes()
{
    // Taken from today's date, so the entry lies ahead on whatever day the test runs.
    const QDate nextYear = QDate::currentDate().addYears(1);
    addEntry(1, QStringLiteral("COM3"), 12000, 200);
    addEntry(2, QStringLiteral("COM3"), 30000, 200, Origin::ReadBack, nextYear);
    // The largest qint32, far above the 255 allowed for pitch power. The entry keeps its row but
    // can't be used.
    addEntry(3, QStringLiteral("COM3"), 15000, 2147483647);
    addEntry(4, QStringLiteral("COM3"), 18000, 200);
    HistoryDialog dialog(entryFiles());
    QCOMPARE(dialog.entryCount(), 4);
    const QAbstractItemModel *model = dialog.findChild<QTableView *>()->model();
    const auto text = [model](int row, int column) {
        return model->index(row, column).data().toString();
    };
    // Newest first; the one dated next year last, and named so.
    QCOMPARE(dialog.entryAt(0).values[RollP], 18000);
    QVERIFY(!text(0, HistoryTableModel::TimeColumn).contains(u"future"));
    QCOMPARE(dialog.entryAt(3).values[RollP], 30000);
    QVERIFY2(text(3, HistoryTableModel::TimeColumn).endsWith(u"(dated in the future)"),
             qPrintable(text(3, HistoryTableModel::TimeColumn)));
    // Being last, it has no entry after it in the list to be compared with, although COM3 has
    // older ones.
    QCOMPARE(dialog.changesAt(3), QStringLiteral("first entry for this port"));
    QCOMPARE(text(1, HistoryTableModel::ChangesColumn),
             QStringLiteral("unusable, nothing of it is sent: maxPWMmotorPitch 2147483647 is out "
                            "of range (0 to 255)"));

    QSignalSpy compare(&dialog, &HistoryDialog::compareRequested);
    QPushButton *compareButton = button(dialog, QStringLiteral("Compare…"));
    QPushButton *saveButton = button(dialog, QStringLiteral("Save as profile…"));
    dialog.selectEntry(1);
    QVERIFY(!compareButton->isEnabled());
    QVERIFY(!saveButton->isEnabled());
    auto *table = dialog.findChild<QTableView *>();
    table->show();
    const QRect cell = table->visualRect(model->index(1, 0));
    // A double-click must not get past the disabled buttons. visualRect gives viewport
    // coordinates, so the click goes to the viewport and not to the table.
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(compare.size(), 0);
    // A date in the future alone does not make an entry unusable.
    dialog.selectEntry(3);
    QVERIFY(compareButton->isEnabled());
}

void HistoryDialogTest::actsOnTheChosenEntryWhateverWasAddedSince()
{
    addEntry(1, QStringLiteral("COM3"), 12000, 200);
    addEntry(2, QStringLiteral("COM3"), 15000, 180);
    HistoryDialog dialog(entryFiles());
    dialog.selectEntry(1);
    // The id is the file name without its ending, and so still tells this entry apart once the
    // folder has changed.
    const QString chosen = dialog.entryAt(1).id;
    QCOMPARE(chosen, QStringLiteral("20261215T000100000Z-00001"));
    // Read-backs the window or gimbal-cli keep meanwhile.
    HistoryStore store(folder);
    // Each value differs from the one before, and `added` confirms that a new entry was really
    // kept each time.
    for (qint32 rollP : {20000, 21000, 22000}) {
        WireValues values{};
        values[RollP] = rollP;
        bool added = false;
        QCOMPARE(store.add(QStringLiteral("COM3"), values, Origin::CliRead, &added).kind,
                 Failure::Kind::None);
        QVERIFY(added);
    }
    QSignalSpy compare(&dialog, &HistoryDialog::compareRequested);
    QSignalSpy save(&dialog, &HistoryDialog::saveAsProfileRequested);
    QTest::mouseClick(button(dialog, QStringLiteral("Compare…")), Qt::LeftButton);
    QTest::mouseClick(button(dialog, QStringLiteral("Save as profile…")), Qt::LeftButton);
    QCOMPARE(compare.size(), 1);
    // Row 1 of a fresh listing could now be another file, so the id is checked as well as the
    // value.
    QCOMPARE(compare.first().first().value<HistoryEntry>().id, chosen);
    QCOMPARE(compare.first().first().value<HistoryEntry>().values[RollP], 12000);
    QCOMPARE(save.first().first().value<HistoryEntry>().id, chosen);
}

void HistoryDialogTest::saysWhenOnlyTheNewestAreKept_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<QString>("said");
    // No text expected means that there must be no label at all.
    QTest::newRow("below the limit") << HistoryStore::MaxEntries - 1 << QString();
    QTest::newRow("at the limit") << HistoryStore::MaxEntries
                                  << QStringLiteral("keeps only the newest 1,000 entries");
    QTest::newRow("a copied folder of 5,000")
        << 5 * HistoryStore::MaxEntries
        << QStringLiteral("holds 5,000 entries but keeps only the newest 1,000");
}

// The history is cut to the newest entries when the next one is added (on Connect, say): the
// dialog says so before and after.
void HistoryDialogTest::saysWhenOnlyTheNewestAreKept()
{
    QFETCH(int, entries);
    QFETCH(QString, said);
    // The expected texts have a comma in 1,000, which depends on the default locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    for (int minute = 0; minute < entries; ++minute)
        addEntry(minute, QStringLiteral("COM3"), 1000 * (minute % 90), 100);
    HistoryDialog dialog(entryFiles());
    // Put back before the checks, because a failed one returns at once and would leave the locale
    // changed for later tests. The label's text must be made while the dialog is built.
    QLocale::setDefault(QLocale::c());
    auto *limit = dialog.findChild<QLabel *>(QStringLiteral("limitLabel"));
    if (said.isEmpty()) {
        // Unlike notesLabel, which exists but is hidden when there is nothing to say, this label
        // is not created.
        QVERIFY(!limit);
        return;
    }
    QVERIFY(limit);
    QVERIFY2(limit->text().contains(said), qPrintable(limit->text()));
}

void HistoryDialogTest::noteDialogCountsCharacters_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("note");
    // One character but two UTF-16 units, so 150 of them are 300 QChars: a limit of 200 counted in
    // QChars would cut the stored note.
    const QString camera = QStringLiteral("\U0001F3A5");
    // Two emoji held together by a zero-width joiner, five UTF-16 units in all; losing any part
    // would change what is shown.
    const QString mechanic = QStringLiteral("\U0001F469\u200D\U0001F527");
    QTest::newRow("150 emoji shown whole")
        << camera.repeated(150) << QString() << camera.repeated(150);
    QTest::newRow("150 emoji and more typed") << camera.repeated(150) << QStringLiteral(" ok")
                                              << camera.repeated(150) + QStringLiteral(" ok");
    QTest::newRow("nothing typed beyond 200 emoji")
        << camera.repeated(200) << QStringLiteral("x") << camera.repeated(200);
    // Of the 20 pasted only 10 fit after 190, and the cut must not fall inside a surrogate pair.
    QTest::newRow("a paste cut to fit, whole emoji")
        << camera.repeated(190) << camera.repeated(20) << camera.repeated(200);
    QTest::newRow("200 letters, one more refused")
        << QString(200, u'x') << QStringLiteral("y") << QString(200, u'x');
    QTest::newRow("a joined emoji kept")
        << QStringLiteral("tuned by ") << mechanic << QStringLiteral("tuned by ") + mechanic;
}

// The dialog counts as the history does: a stored note is shown as it is, and OK without an
// edit keeps it.
void HistoryDialogTest::noteDialogCountsCharacters()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(QString, note);
    HistoryEntry entry;
    entry.time = QDateTime(QDate(2026, 12, 15), QTime(8, 0), Qt::UTC);
    entry.note = stored;
    NoteDialog dialog(entry);
    auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("noteEdit"));
    QVERIFY(edit);
    QCOMPARE(edit->text(), stored);
    // Moves to the end without selecting; insert replaces a selection, which would lose the stored
    // note.
    edit->end(false);
    edit->insert(typed);
    QCOMPARE(dialog.note(), note);
    // Whatever the dialog lets through must also be a note the history accepts.
    QVERIFY(HistoryEntry::noteProblem(dialog.note()).isEmpty());
}

// Creates the QApplication that widgets need. The .moc include after it is there because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(HistoryDialogTest)
#include "tst_historydialog.moc"

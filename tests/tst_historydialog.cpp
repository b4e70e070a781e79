// SPDX-License-Identifier: GPL-3.0-or-later
#include "historydialog.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

using namespace Protocol;
using Origin = HistoryEntry::Origin;

namespace {

constexpr int RollP = 3, PitchPower = 6;

HistoryEntry entry(int minute, const QString &port, qint32 rollP, qint32 pitchPower,
                   Origin origin = Origin::ReadBack)
{
    HistoryEntry made;
    made.time = QDateTime(QDate(2026, 12, 15), QTime(21, minute), Qt::UTC);
    made.port = port;
    made.values[RollP] = rollP;
    made.values[PitchPower] = pitchPower;
    made.origin = origin;
    return made;
}

QPushButton *button(HistoryDialog &dialog, const QString &text)
{
    for (QPushButton *candidate : dialog.findChildren<QPushButton *>()) {
        if (candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

} // namespace

class HistoryDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void showsChangesAgainstTheEntryBeforeOnItsPort();
    void opensOrSavesTheChosenEntry();
    void namesSkippedEntries();
};

void HistoryDialogTest::showsChangesAgainstTheEntryBeforeOnItsPort()
{
    HistoryStore::Listing listing;
    // Newest first, as the store lists them.
    listing.entries = {entry(4, QStringLiteral("COM3"), 15000, 180, Origin::BeforeApply),
                       entry(3, QStringLiteral("COM4"), 1000, 100),
                       entry(2, QStringLiteral("COM3"), 12000, 200),
                       entry(1, QStringLiteral("COM3"), 12000, 100)};
    HistoryDialog dialog(listing);
    QCOMPARE(dialog.entryCount(), 4);
    QCOMPARE(dialog.changesAt(0), QStringLiteral("Roll P 12 → 15, Pitch power 200 → 180"));
    QCOMPARE(dialog.changesAt(1), QStringLiteral("first entry for this port"));
    QCOMPARE(dialog.changesAt(2), QStringLiteral("Pitch power 100 → 200"));
    QCOMPARE(dialog.changesAt(3), QStringLiteral("first entry for this port"));
    auto *table = dialog.findChild<QTableWidget *>();
    QCOMPARE(table->item(0, HistoryDialog::OriginColumn)->text(), QStringLiteral("before apply"));
    QCOMPARE(table->item(1, HistoryDialog::PortColumn)->text(), QStringLiteral("COM4"));
}

void HistoryDialogTest::opensOrSavesTheChosenEntry()
{
    HistoryStore::Listing listing;
    listing.entries = {entry(2, QStringLiteral("COM3"), 15000, 180),
                       entry(1, QStringLiteral("COM3"), 12000, 200)};
    HistoryDialog dialog(listing);
    QSignalSpy compare(&dialog, &HistoryDialog::compareRequested);
    QSignalSpy save(&dialog, &HistoryDialog::saveAsProfileRequested);
    dialog.selectEntry(1);
    QTest::mouseClick(button(dialog, QStringLiteral("Compare…")), Qt::LeftButton);
    QTest::mouseClick(button(dialog, QStringLiteral("Save as profile…")), Qt::LeftButton);
    QCOMPARE(compare.size(), 1);
    QCOMPARE(save.size(), 1);
    QCOMPARE(compare.first().first().value<HistoryEntry>().values[RollP], 12000);
    QCOMPARE(save.first().first().value<HistoryEntry>().values[RollP], 12000);
}

void HistoryDialogTest::namesSkippedEntries()
{
    HistoryStore::Listing listing;
    listing.notes = {QStringLiteral("Skipped /h/20261215T213000000Z-00001.json: not JSON")};
    HistoryDialog dialog(listing);
    QCOMPARE(dialog.entryCount(), 0);
    QVERIFY(!button(dialog, QStringLiteral("Compare…"))->isEnabled());
    auto *notes = dialog.findChild<QLabel *>(QStringLiteral("notesLabel"));
    QVERIFY(notes);
    QVERIFY(notes->text().contains(u"1"));
    QVERIFY(notes->toolTip().contains(u"20261215T213000000Z-00001.json: not JSON"));
}

QTEST_MAIN(HistoryDialogTest)
#include "tst_historydialog.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
#include "comparedialog.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTranslator>

#include <initializer_list>
#include <memory>
#include <utility>

using namespace Protocol;

// QSignalSpy keeps signal arguments as QVariant, and applyEmitsTheTickedValues takes this list
// back out of one.
Q_DECLARE_METATYPE(QList<Profiles::ValueChange>)

namespace {

// The simulator's default tuning, in wire units.
const WireValues controller = {20000, 290, 12000, 18000, 310,  10000, 120, 110,
                               -45,   45,  -30,   30,    -300, 500,   7};

// These positions index WireValues and the table's rows alike: position 3 is controller[3], which
// is 18000, and also the fourth row.
constexpr int PitchP = 0, PitchI = 1, RollP = 3, PitchPower = 6, RollPower = 7, RollAngle = 12;

// Matches the caption exactly and returns null when none fits. The callers use the result
// directly, so a caption changed in the dialog must change in these tests too.
QPushButton *button(CompareDialog &dialog, const QString &text)
{
    // findChildren searches the whole subtree, so a button nested inside a button box is found as
    // well.
    for (QPushButton *candidate : dialog.findChildren<QPushButton *>()) {
        if (candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

using Changes = std::initializer_list<std::pair<int, qint32>>;

// The controller's values with some changed, as a file would hold them.
WireValues fileWith(Changes changes)
{
    // Starting from a copy keeps every position not listed equal to the controller's, so the rows
    // left out show no difference.
    WireValues file = controller;
    for (const auto &[position, value] : changes)
        file[position] = value;
    return file;
}

// The dialog comparing the controller with such a file.
std::unique_ptr<CompareDialog> comparingWith(Changes changes)
{
    // A QObject can be neither copied nor moved, so the dialog is handed over by pointer and dies
    // with the caller's local.
    return std::make_unique<CompareDialog>(controller, fileWith(changes),
                                           QStringLiteral("tuned.json"));
}

// item() returns null for a cell that was given no item, so row and column must name a filled
// cell.
QString cell(CompareDialog &dialog, int row, int column)
{
    return dialog.findChild<QTableWidget *>()->item(row, column)->text();
}

} // namespace

// Each test builds its own dialog from the controller's values and a changed copy of them, drives
// it through clicks and calls, and then reads the table, the summary and the signals. The dialogs
// are not shown, so button visibility is tested with isHidden, which reports a button's own state;
// isVisible would be false for them all.
class CompareDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void rowsShowBoxValuesAndMarkDifferences_data();
    void rowsShowBoxValuesAndMarkDifferences();
    void applyEmitsTheTickedValues();
    void readOnlyAppliesNothing();
    void afterApplyingNamesWhatWasNotTaken();
    void lostLinkNamesWhatWasSent();
    void namesAreTranslatedAsTheWindowsAre();
};

// Each row changes one position. fileValue is in wire units, while the two texts are in the units
// of the window's boxes: a gain is divided by 1000, this angle by 100, and power is shown as it
// is.
void CompareDialogTest::rowsShowBoxValuesAndMarkDifferences_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<qint32>("fileValue");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("difference");
    QTest::addColumn<bool>("tickable");
    QTest::newRow("the same") << PitchP << 20000 << QStringLiteral("20") << QString() << false;
    // 21000 - 18000 is 3000 in wire units, shown as +3.
    QTest::newRow("a gain, higher")
        << RollP << 21000 << QStringLiteral("21") << QStringLiteral("+3") << true;
    // 250 - 290 is -40, or 0.04 down. The difference is written with a true minus sign, not the
    // ASCII hyphen.
    QTest::newRow("an I gain, lower")
        << PitchI << 250 << QStringLiteral("0.25") << QStringLiteral("−0.04") << true;
    // The controller holds -300 here, so the difference is 700 + 300 = 1000, shown as +10.
    QTest::newRow("a custom angle")
        << RollAngle << 700 << QStringLiteral("7") << QStringLiteral("+10") << true;
    // The extra decimals must be shown in full, not rounded, and the value can still be applied.
    QTest::newRow("off the box's grid")
        << PitchP << 20345 << QStringLiteral("20.345") << QStringLiteral("+0.345") << true;
    // An out-of-range value gets the range in place of a difference, and no tick.
    QTest::newRow("above the range") << RollPower << 300 << QStringLiteral("300")
                                     << QStringLiteral("outside the range, from 0 to 255") << false;
    // The limits are quoted in box units: -1000 on the wire is -1, below 0. The value itself keeps
    // the ASCII hyphen.
    QTest::newRow("below the range") << PitchP << -1000 << QStringLiteral("-1")
                                     << QStringLiteral("outside the range, from 0 to 99") << false;
}

void CompareDialogTest::rowsShowBoxValuesAndMarkDifferences()
{
    QFETCH(int, position);
    QFETCH(qint32, fileValue);
    QFETCH(QString, shown);
    QFETCH(QString, difference);
    QFETCH(bool, tickable);
    const auto owned = comparingWith({{position, fileValue}});
    CompareDialog &dialog = *owned;
    auto *table = dialog.findChild<QTableWidget *>();
    QCOMPARE(table->rowCount(), ParameterCount);
    QCOMPARE(cell(dialog, RollP, CompareDialog::NameColumn), QStringLiteral("Roll P"));
    QCOMPARE(cell(dialog, position, CompareDialog::OtherColumn), shown);
    QCOMPARE(cell(dialog, position, CompareDialog::DifferenceColumn), difference);
    QCOMPARE(dialog.isTickable(position), tickable);
    // A differing row that can be applied starts ticked.
    QCOMPARE(dialog.isTicked(position), tickable);
    // Worked out apart from tickable, because an out-of-range row differs, and so is bold, yet
    // cannot be ticked.
    const bool differs = fileValue != controller[position];
    QCOMPARE(table->item(position, CompareDialog::OtherColumn)->font().bold(), differs);
    for (int other = 0; other < ParameterCount; ++other) {
        if (other != position)
            QVERIFY(!dialog.isTickable(other) && !dialog.isTicked(other));
    }
    // With one changed row, Apply has something to send exactly when that row is tickable.
    QCOMPARE(button(dialog, QStringLiteral("Apply"))->isEnabled(), tickable);
    if (!tickable && differs)
        QVERIFY2(dialog.summary().contains(u"Outside the window's ranges"),
                 qPrintable(dialog.summary()));
}

// Four rows differ; one is unticked by hand and one is refused, which leaves two changes to emit.
void CompareDialogTest::applyEmitsTheTickedValues()
{
    // Roll power 999 cannot be applied.
    const auto owned =
        comparingWith({{RollP, 15000}, {PitchPower, 180}, {PitchI, 300}, {RollPower, 999}});
    CompareDialog &dialog = *owned;
    QSignalSpy apply(&dialog, &CompareDialog::applyRequested);
    dialog.setTicked(PitchI, false);
    // Ticking a row that is not tickable must have no effect.
    dialog.setTicked(RollPower, true);
    QVERIFY(!dialog.isTicked(RollPower));
    QTest::mouseClick(button(dialog, QStringLiteral("Apply")), Qt::LeftButton);
    QCOMPARE(apply.size(), 1);
    // The first emission's first argument.
    const auto changes = apply.first().first().value<QList<Profiles::ValueChange>>();
    QCOMPARE(changes.size(), 2);
    QCOMPARE(changes[0].position, RollP);
    // Both ends of a change are in wire units: from is the controller's value, to is the file's.
    QCOMPARE(changes[0].from, 18000);
    QCOMPARE(changes[0].to, 15000);
    QCOMPARE(changes[1].position, PitchPower);
    QCOMPARE(changes[1].to, 180);
    // Once is enough: the controller's answer comes through showHeld.
    QVERIFY(!button(dialog, QStringLiteral("Apply"))->isEnabled());
}

void CompareDialogTest::readOnlyAppliesNothing()
{
    const auto owned = comparingWith({{RollP, 15000}});
    CompareDialog &dialog = *owned;
    dialog.setReadOnly(true);
    QSignalSpy apply(&dialog, &CompareDialog::applyRequested);
    QPushButton *applyButton = button(dialog, QStringLiteral("Apply"));
    QVERIFY(!applyButton->isEnabled());
    QVERIFY(applyButton->toolTip().contains(u"Not connected"));
    QVERIFY(!dialog.isTickable(RollP));
    // While read-only, the column is headed as the window's values instead of the controller's.
    QCOMPARE(dialog.findChild<QTableWidget *>()
                 ->horizontalHeaderItem(CompareDialog::ControllerColumn)
                 ->text(),
             QStringLiteral("Window"));
    QTest::mouseClick(applyButton, Qt::LeftButton);
    QCOMPARE(apply.size(), 0);

    // The state must be reversible: the tick box and the button come back without a new dialog.
    dialog.setReadOnly(false);
    QVERIFY(dialog.isTickable(RollP));
    QVERIFY(applyButton->isEnabled());
}

// Plays the controller's answer by hand: Apply sends both changes, then showHeld reports what is
// held afterwards.
void CompareDialogTest::afterApplyingNamesWhatWasNotTaken()
{
    const WireValues file = fileWith({{RollP, 15000}, {PitchPower, 180}});
    CompareDialog dialog(controller, file, QStringLiteral("tuned.json"));
    QSignalSpy write(&dialog, &CompareDialog::writeRequested);
    QPushButton *writeButton = button(dialog, QStringLiteral("Write"));
    QVERIFY(writeButton->isHidden());
    QTest::mouseClick(button(dialog, QStringLiteral("Apply")), Qt::LeftButton);

    WireValues held = file;
    // Roll P was taken, but pitch power stays at the old 120 although 180 was sent.
    held[PitchPower] = 120;
    dialog.showHeld(held);
    QCOMPARE(dialog.notTaken(), QList<int>{PitchPower});
    QVERIFY2(dialog.summary().contains(u"did not take: Pitch power (sent 180, holds 120)"),
             qPrintable(dialog.summary()));
    QVERIFY(!dialog.summary().contains(u"Roll P"));
    QCOMPARE(cell(dialog, PitchPower, CompareDialog::HeldColumn),
             QStringLiteral("120 (not taken)"));
    QCOMPARE(cell(dialog, RollP, CompareDialog::HeldColumn), QStringLiteral("15"));
    // Write is offered once the held values are known, even when one of them was not taken.
    QVERIFY(!writeButton->isHidden());
    QTest::mouseClick(writeButton, Qt::LeftButton);
    QCOMPARE(write.size(), 1);

    // A later report replaces the earlier one, so the mark and the bold font must go as well.
    dialog.showHeld(file);
    QVERIFY(dialog.notTaken().isEmpty());
    QCOMPARE(cell(dialog, PitchPower, CompareDialog::HeldColumn), QStringLiteral("180"));
    QVERIFY(!dialog.findChild<QTableWidget *>()
                 ->item(PitchPower, CompareDialog::HeldColumn)
                 ->font()
                 .bold());
    QVERIFY2(dialog.summary().contains(u"now holds every applied value"),
             qPrintable(dialog.summary()));
}

// The link drops after Roll P went out and before pitch power did. No held values arrived, so
// Write stays hidden, and Apply stays disabled.
void CompareDialogTest::lostLinkNamesWhatWasSent()
{
    const auto owned = comparingWith({{RollP, 15000}, {PitchPower, 180}});
    CompareDialog &dialog = *owned;
    QTest::mouseClick(button(dialog, QStringLiteral("Apply")), Qt::LeftButton);
    dialog.showApplyInterrupted({RollP});
    QVERIFY2(dialog.summary().contains(u"Sent before that: Roll P."), qPrintable(dialog.summary()));
    QVERIFY(!button(dialog, QStringLiteral("Apply"))->isEnabled());
    QVERIFY(button(dialog, QStringLiteral("Write"))->isHidden());
}

namespace {

// A translation of one spoken name, in the window's context only.
class WindowTranslator : public QTranslator
{
public:
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        // The context must match too: a name looked up under the dialog's own context would stay
        // untranslated.
        if (qstrcmp(context, "MainWindow") == 0 && qstrcmp(sourceText, "Roll P") == 0)
            return QStringLiteral("Rouleau P");
        // A null string means no translation, and Qt falls back to the source text.
        return {};
    }
    // A QTranslator with no file loaded calls itself empty, and installTranslator returns false
    // for an empty one.
    bool isEmpty() const override { return false; }
};

} // namespace

void CompareDialogTest::namesAreTranslatedAsTheWindowsAre()
{
    WindowTranslator translator;
    QVERIFY(QCoreApplication::installTranslator(&translator));
    // A failing check returns early, and the translator would then stay installed after its
    // destruction. Being declared after it, the guard runs first.
    const auto removeTranslator =
        qScopeGuard([&translator] { QCoreApplication::removeTranslator(&translator); });
    const auto owned = comparingWith({{RollP, 15000}});
    CompareDialog &dialog = *owned;
    QCOMPARE(cell(dialog, RollP, CompareDialog::NameColumn), QStringLiteral("Rouleau P"));
    // This name has no translation here, so the source text shows.
    QCOMPARE(cell(dialog, PitchP, CompareDialog::NameColumn), QStringLiteral("Pitch P"));
}

QTEST_MAIN(CompareDialogTest)
#include "tst_comparedialog.moc"

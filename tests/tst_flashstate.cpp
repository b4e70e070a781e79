// SPDX-License-Identifier: GPL-3.0-or-later
#include "flashmarks.h"
#include "formfit.h"
#include "mainwindow.h"
#include "windowtranslation.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QLabel>
#include <QMessageBox>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTest>
#include <QTranslator>
#include <QWidget>

using namespace Protocol;

namespace {

// Checks how a FlashState remembers what the flash holds and how differing values are shown, in
// the close question and as marks on spin boxes. valuesWith builds a full set of wire values,
// startConnection, readBack and written feed them to the state, and the tests then compare the
// text or the marks that come back. The tests start a connection before they read back or write.
// Each test has its own FlashState, but some change the application's font or translators and put
// them back through scope guards. These constants are positions in WireValues.
constexpr int PitchI = 1, RollP = 3, PitchPower = 6;

// Overwrites the listed positions of one fixed set, so two results differ only where their lists
// do, and an empty list gives the base set itself. The positions index the array directly and must
// be valid.
WireValues valuesWith(std::initializer_list<std::pair<int, qint32>> changes)
{
    // The scale depends on the parameter: 290 at position 1 is shown as 0.29, 12000 at position 3
    // as 12, and 200 at position 6 as 200. Expected texts below rest on these numbers, so changing
    // one here breaks them.
    WireValues values = {20000, 290, 12000, 12000, 310,  10000, 200, 110,
                         -45,   45,  -30,   30,    -300, 500,   7};
    for (const auto &[position, value] : changes)
        values[position] = value;
    return values;
}

// What the close question shows for these lines: no line breaks inside one of them.
QString unbroken(QString lines)
{
    // Word wrap may break a line at a plain space but not at a no-break one.
    return lines.replace(u' ', QChar::Nbsp);
}

} // namespace

class FlashStateTest : public QObject
{
    Q_OBJECT

private slots:
    void remembersWhatFlashHolds_data();
    void remembersWhatFlashHolds();
    void closeQuestionListsUnwrittenValues();
    void closeQuestionKeepsEachChangeOnItsLine_data();
    void closeQuestionKeepsEachChangeOnItsLine();
    void marksAndClearsBoxes();
    void markingAllBoxesFollowsTheValues();
    void markedValuesShowWholeInTheWindow_data();
    void markedValuesShowWholeInTheWindow();
};

// The rows fix which event counts: the first read-back of a connection sets the values, later ones
// leave them alone, and a write replaces them.
void FlashStateTest::remembersWhatFlashHolds_data()
{
    // Steps: c = Connect, rN = a read-back with Roll P N, wN = Write with Roll P N.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("flashRollP"); // -1: unknown
    QTest::newRow("nothing yet") << QStringList{} << -1;
    QTest::newRow("connected, not read") << QStringList{QStringLiteral("c")} << -1;
    QTest::newRow("first read-back")
        << QStringList{QStringLiteral("c"), QStringLiteral("r12")} << 12;
    QTest::newRow("later read-backs change nothing")
        << QStringList{QStringLiteral("c"), QStringLiteral("r12"), QStringLiteral("r15")} << 12;
    QTest::newRow("a write") << QStringList{QStringLiteral("c"), QStringLiteral("r12"),
                                            QStringLiteral("w15")}
                             << 15;
    QTest::newRow("a read-back after a write")
        << QStringList{QStringLiteral("c"), QStringLiteral("r12"), QStringLiteral("w15"),
                       QStringLiteral("r17")}
        << 15;
    // The second c has to forget the write. Otherwise r9 would count as a later read-back and the
    // result would stay 15.
    QTest::newRow("a new connection starts again")
        << QStringList{QStringLiteral("c"), QStringLiteral("w15"), QStringLiteral("c"),
                       QStringLiteral("r9")}
        << 9;
    // The write already settles what flash holds, so the read-back after it no longer counts and
    // 15 stays.
    QTest::newRow("a write before the first read-back")
        << QStringList{QStringLiteral("c"), QStringLiteral("w15"), QStringLiteral("r9")} << 15;
}

void FlashStateTest::remembersWhatFlashHolds()
{
    QFETCH(QStringList, steps);
    QFETCH(int, flashRollP);
    FlashState state;
    for (const QString &step : steps) {
        // mid(1) drops the letter, so r12 becomes 12 and then the wire value 12000. For c nothing
        // is left, toInt gives 0, and the values go unused.
        const WireValues values = valuesWith({{RollP, step.mid(1).toInt() * 1000}});
        if (step == u"c")
            state.startConnection();
        else if (step.startsWith(u'r'))
            state.readBack(values);
        else
            state.written(values);
    }
    // This comes before the value is read below, because a failed QCOMPARE returns from the test
    // and an empty result is then never dereferenced.
    QCOMPARE(state.flashValues().has_value(), flashRollP >= 0);
    if (flashRollP >= 0)
        QCOMPARE((*state.flashValues())[RollP], flashRollP * 1000);
    // While the flash content is unknown, nothing may be reported as unwritten, although Roll P 1
    // differs from the base set's 12.
    if (flashRollP < 0)
        QVERIFY(state.notInFlash(valuesWith({{RollP, 1000}})).isEmpty());
}

void FlashStateTest::closeQuestionListsUnwrittenValues()
{
    FlashState state;
    state.startConnection();
    state.readBack(valuesWith({{RollP, 12000}}));
    QCOMPARE(state.closeQuestionText(valuesWith({{RollP, 12000}})), QString());
    // The changes are given out of order on purpose of the comparison: the text has to list them
    // by position, 1, 3 and 6, whatever order they were made in.
    const WireValues tuned = valuesWith({{RollP, 15000}, {PitchPower, 180}, {PitchI, 350}});
    QCOMPARE(state.closeQuestionText(tuned),
             QStringLiteral("Not written to flash:\n") +
                 unbroken(QStringLiteral("Pitch I 0.29 → 0.35\nRoll P 12 → 15\n"
                                         "Pitch power 200 → 180")));
    state.written(tuned);
    QCOMPARE(state.closeQuestionText(tuned), QString());
}

void FlashStateTest::closeQuestionKeepsEachChangeOnItsLine_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("English") << QStringLiteral("en_GB");
    QTest::newRow("Chinese") << QStringLiteral("zh_CN");
}

void FlashStateTest::closeQuestionKeepsEachChangeOnItsLine()
{
    QFETCH(QString, language);
    // The install result tells whether a translation was put in place: true for zh_CN, false for
    // en_GB.
    QCOMPARE(WindowTranslation::install(QLocale(language)), language == u"zh_CN");
    // The guard also runs when a check fails and returns early. A translator left behind would
    // turn the English texts that other tests compare into Chinese.
    const auto uninstall = qScopeGuard([] {
        for (QTranslator *translator : qApp->findChildren<QTranslator *>()) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
    });
    // Every value changed, to the widest ones.
    FlashState state;
    state.startConnection();
    state.readBack(valuesWith({}));
    // Each entry must differ from the base set, or its line would be absent and the count of line
    // breaks below would be too small.
    WireValues changed{};
    for (const Parameter &parameter : parameterTable())
        changed[parameter.reportPosition] =
            toWireValue(parameter, parameter.isDecimal() ? 88.88 : parameter.boxMinimum);
    const QString text = state.closeQuestionText(changed);
    // The heading ends with a line break and the changes are separated by one, so three changes
    // give three breaks and a full set gives ParameterCount.
    QCOMPARE(text.count(u'\n'), ParameterCount);

    // Built as the window builds it.
    QMessageBox question(QMessageBox::Information,
                         QCoreApplication::translate("MainWindow", "GUI Closed"),
                         QCoreApplication::translate(
                             "MainWindow", "Please make sure the parameter has been written into "
                                           "the flash, exit the program now?"),
                         QMessageBox::NoButton);
    question.addButton(QCoreApplication::translate("MainWindow", "Exit"), QMessageBox::ActionRole);
    question.setInformativeText(text);
    question.show();
    // The label's width is settled when the message box is laid out for showing, so it is measured
    // only after this.
    QVERIFY(QTest::qWaitForWindowExposed(&question));
    // Qt gives its informative label this object name, and creates the label once an informative
    // text is set.
    const auto *label = question.findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
    QVERIFY(label);
    const QFontMetrics metrics(label->font());
    // With no wrap flag and a huge rectangle, only the text's own line breaks count. Measured
    // again at the label's real width with word wrap, the text gets taller as soon as one line
    // wraps, so equal heights mean that none did.
    const int unwrappedHeight = metrics.boundingRect(QRect(0, 0, 100000, 100000), 0, text).height();
    const int shownHeight =
        metrics.boundingRect(label->contentsRect(), Qt::TextWordWrap, text).height();
    QCOMPARE(shownHeight, unwrappedHeight);
}

void FlashStateTest::marksAndClearsBoxes()
{
    QWidget window;
    auto *box = new QSpinBox(&window);
    box->setToolTip(QStringLiteral("own tip"));
    box->setAccessibleDescription(QStringLiteral("From 0 to 99"));
    // Taken before the first mark, to compare with the palette of the marked box.
    const QPalette palette = box->palette();
    const Parameter &rollP = parameterTable()[RollP];

    FlashMarks::markBox(box, rollP, 12000);
    QVERIFY(FlashMarks::isMarked(box));
    QVERIFY(box->font().bold());
    // The note goes above what the box says of itself.
    QCOMPARE(box->toolTip(), QStringLiteral("Not written to flash yet; flash holds 12\nown tip"));
    QCOMPARE(box->accessibleDescription(),
             QStringLiteral("Not written to flash yet; flash holds 12\nFrom 0 to 99"));
    // No colour of its own: it reads as well on a dark theme as the other boxes.
    QCOMPARE(box->palette(), palette);
    QVERIFY(box->styleSheet().isEmpty());
    // Marked again with another value: what is put back stays the box's own.
    FlashMarks::markBox(box, rollP, 13000);
    QCOMPARE(box->toolTip(), QStringLiteral("Not written to flash yet; flash holds 13\nown tip"));

    FlashMarks::clearMark(box);
    QVERIFY(!FlashMarks::isMarked(box));
    QVERIFY(!box->font().bold());
    QCOMPARE(box->toolTip(), QStringLiteral("own tip"));
    QCOMPARE(box->accessibleDescription(), QStringLiteral("From 0 to 99"));
    // The box follows the window's font again, as it did before.
    QFont larger = window.font();
    larger.setPointSize(larger.pointSize() + 5);
    window.setFont(larger);
    QCOMPARE(box->font().pointSize(), larger.pointSize());
    FlashMarks::markBox(box, rollP, 12000);
    QCOMPARE(box->font().pointSize(), larger.pointSize());
}

void FlashStateTest::markingAllBoxesFollowsTheValues()
{
    QWidget window;
    // Indexed by report position like WireValues, so box, value and flash value of a parameter
    // share one index.
    FlashMarks::Boxes boxes{};
    for (const Parameter &parameter : parameterTable()) {
        if (parameter.isDecimal())
            boxes[parameter.reportPosition] = new QDoubleSpinBox(&window);
        else
            boxes[parameter.reportPosition] = new QSpinBox(&window);
    }
    FlashState state;
    state.startConnection();
    // With a connection but no read-back there is nothing to compare with, so no box may be
    // marked.
    FlashMarks::markBoxes(boxes, state, valuesWith({}));
    for (QAbstractSpinBox *box : boxes)
        QVERIFY(!FlashMarks::isMarked(box));

    state.readBack(valuesWith({}));
    // The boxes themselves still hold their initial values. Marking goes by the values passed in,
    // here different from the read-back at two positions.
    FlashMarks::markBoxes(boxes, state, valuesWith({{RollP, 15000}, {PitchI, 350}}));
    for (int position = 0; position < ParameterCount; ++position)
        QCOMPARE(FlashMarks::isMarked(boxes[position]), position == RollP || position == PitchI);
    QCOMPARE(boxes[PitchI]->toolTip(),
             QStringLiteral("Not written to flash yet; flash holds 0.29"));

    // Once the same values are written, marking again has to take the two marks off.
    state.written(valuesWith({{RollP, 15000}, {PitchI, 350}}));
    FlashMarks::markBoxes(boxes, state, valuesWith({{RollP, 15000}, {PitchI, 350}}));
    for (QAbstractSpinBox *box : boxes)
        QVERIFY(!FlashMarks::isMarked(box));
}

void FlashStateTest::markedValuesShowWholeInTheWindow_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pointSize");
    QTest::newRow("Liberation Sans 8, the built size") << QStringLiteral("Liberation Sans") << 8;
    QTest::newRow("DejaVu Sans 9") << QStringLiteral("DejaVu Sans") << 9;
    QTest::newRow("DejaVu Sans 14") << QStringLiteral("DejaVu Sans") << 14;
}

void FlashStateTest::markedValuesShowWholeInTheWindow()
{
    QFETCH(QString, family);
    QFETCH(int, pointSize);
    if (!QFontDatabase::families().contains(family))
        QSKIP(qPrintable(family + QStringLiteral(" is not installed")));
    const QFont desktopFont = QApplication::font();
    QApplication::setFont(QFont(family, pointSize));
    // Declared before the window, so the window is destroyed first and the old font is restored
    // after it.
    const auto restoreFont = qScopeGuard([&desktopFont] { QApplication::setFont(desktopFont); });
    // The widest values of every box, marked, in the window as the desktop's font fits it.
    MainWindow window(QStringList{QStringLiteral("ttyUSB0")});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    for (const Parameter &parameter : parameterTable()) {
        auto *box = window.findChild<QAbstractSpinBox *>(QLatin1StringView(parameter.boxName));
        QVERIFY(box);
        // Marked before the values are set, because the mark's bold text is wider than the plain
        // one. The 0 only goes into the note.
        FlashMarks::markBox(box, parameter, 0);
        // Both ends are tried, since a minimum with a sign can be wider than the maximum, as -100
        // is against 100.
        for (double extreme : {parameter.boxMinimum, parameter.boxMaximum}) {
            if (auto *integer = qobject_cast<QSpinBox *>(box))
                integer->setValue(int(extreme));
            else
                qobject_cast<QDoubleSpinBox *>(box)->setValue(extreme);
            QVERIFY2(FormFit::showsWhole(box), parameter.boxName);
        }
    }
}

QTEST_MAIN(FlashStateTest)
#include "tst_flashstate.moc"

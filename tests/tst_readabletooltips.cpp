// SPDX-License-Identifier: GPL-3.0-or-later
#include "readabletooltips.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <QToolTip>

namespace {

// The advice under "No answer…", as the window shows it.
const QString noAnswerAdvice = QStringLiteral(
    "The controller did not answer 3 requests for its parameters. Check that this is the "
    "controller's port, that the board is powered, and that no other program is talking to it; "
    "then Disconnect and Connect again.");

// Asks `widget` for its tooltip where the mouse would rest at `position`.
void hover(QWidget *widget, const QPoint &position)
{
    // sendEvent delivers at once and passes application-wide event filters before the widget's own
    // handler, so no tooltip delay has to be waited for. The event carries the spot twice: in the
    // widget's coordinates to find what is there, and in global ones to place the tip.
    QHelpEvent help(QEvent::ToolTip, position, widget->mapToGlobal(position));
    QApplication::sendEvent(widget, &help);
}

// Returns the tip window now on screen, or null when there is none, so callers can poll it.
// QToolTip does not hand out its label, hence the search by the object name Qt gives it.
QWidget *shownTip()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("qtooltip_label") && widget->isVisible())
            return widget;
    }
    return nullptr;
}

} // namespace

// Checks the wrapping twice: as a plain function from text, font and width to text, and through
// real tips raised by hover() on a label and on a list item. The real tips depend on the install
// in initTestCase(), and each test needs cleanup() to have removed the tip before it.
class ReadableToolTipsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void wrapsLongLines_data();
    void wrapsLongLines();
    void showsLongTipsWrapped_data();
    void showsLongTipsWrapped();
    void wrapsItemTips();
};

void ReadableToolTipsTest::initTestCase()
{
    ReadableToolTips::install();
    // Twice is once.
    ReadableToolTips::install();
    QCOMPARE(qApp->findChildren<ReadableToolTips *>().size(), 1);
}

void ReadableToolTipsTest::cleanup()
{
    // Qt may hide the tip after a short delay, so its going is polled. A tip left over would
    // satisfy the next test's wait for shownTip() too early.
    QToolTip::hideText();
    QTRY_VERIFY(!shownTip());
}

void ReadableToolTipsTest::wrapsLongLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("wraps");
    QTest::newRow("short") << QStringLiteral("Not written to flash yet; flash holds 12") << false;
    QTest::newRow("the advice under No answer") << noAnswerAdvice << true;
    QTest::newRow("lines of its own kept")
        << QStringLiteral("Not written to flash yet; flash holds 12\n\n") + noAnswerAdvice << true;
    // With no spaces to break at, lines must break between characters, or the width check in
    // wrapsLongLines() fails.
    QTest::newRow("Chinese, without spaces")
        << QStringLiteral("控制器连续三次没有应答读取参数的请求。请检查这是否是控制器的串口、"
                          "主板是否已上电、是否有其他程序正在使用该串口；然后断开并重新连接。")
        << true;
}

void ReadableToolTipsTest::wrapsLongLines()
{
    QFETCH(QString, text);
    QFETCH(bool, wraps);
    // Wrapping and measuring must use the same font, or the widths compared below mean nothing.
    const QFont font = QToolTip::font();
    const int width = ReadableToolTips::readableWidth();
    const QString shown = ReadableToolTips::wrapped(text, font, width);
    QCOMPARE(shown != text, wraps);
    // Wrapping may add line breaks but not drop the text's own: two in the text mean at least two
    // in the result.
    QVERIFY(shown.count(u'\n') >= text.count(u'\n'));
    const QFontMetrics metrics(font);
    for (const QString &line : shown.split(u'\n'))
        QVERIFY2(metrics.horizontalAdvance(line) <= width, qPrintable(line));
    // Nothing is lost but the spaces lines were broken at.
    QCOMPARE(QString(shown).remove(u'\n').remove(u' '), QString(text).remove(u'\n').remove(u' '));
}

void ReadableToolTipsTest::showsLongTipsWrapped_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("wraps");
    QTest::newRow("long") << noAnswerAdvice << true;
    QTest::newRow("short") << QStringLiteral("Every value is in flash") << false;
    // The tip must show this text exactly as it was set.
    QTest::newRow("rich text, which wraps by itself")
        << QStringLiteral("<b>Bold</b> ") + noAnswerAdvice << false;
}

void ReadableToolTipsTest::showsLongTipsWrapped()
{
    QFETCH(QString, text);
    QFETCH(bool, wraps);
    QLabel label(QStringLiteral("No answer: wrong port, board off, or port in use?"));
    label.setToolTip(text);
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    hover(&label, QPoint(5, 5));
    QTRY_VERIFY(shownTip());
    QCOMPARE(QToolTip::text() != text, wraps);
    // The widget keeps its text, for What's This and screen readers.
    QCOMPARE(label.toolTip(), text);
    if (wraps) {
        QCOMPARE(QToolTip::text(), ReadableToolTips::wrapped(text, QToolTip::font(),
                                                             ReadableToolTips::readableWidth()));
        // The 40 pixels leave room for what the tip window adds around its text.
        QVERIFY2(shownTip()->width() < ReadableToolTips::readableWidth() + 40,
                 qPrintable(QString::number(shownTip()->width())));
    }
}

void ReadableToolTipsTest::wrapsItemTips()
{
    QListWidget list;
    auto *item = new QListWidgetItem(QStringLiteral("/dev/ttyUSB0"), &list);
    item->setToolTip(noAnswerAdvice);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    // An item view gets its mouse and help events on the viewport, and visualItemRect() is in
    // viewport coordinates too.
    hover(list.viewport(), list.visualItemRect(item).center());
    QTRY_VERIFY(shownTip());
    QCOMPARE(QToolTip::text(), ReadableToolTips::wrapped(noAnswerAdvice, QToolTip::font(),
                                                         ReadableToolTips::readableWidth()));
}

QTEST_MAIN(ReadableToolTipsTest)
#include "tst_readabletooltips.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow.h"
#include "windowtranslation.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QTranslator>

namespace {

// What the window looks like when the texts fit the form as built.
const QSize BuiltSize(507, 219);

struct Font
{
    const char *family;
    int points;
};

QString widestValue(const QAbstractSpinBox *box, const QFontMetrics &metrics)
{
    QStringList texts;
    if (const auto *whole = qobject_cast<const QSpinBox *>(box))
        texts = {QString::number(whole->minimum()), QString::number(whole->maximum())};
    else if (const auto *decimal = qobject_cast<const QDoubleSpinBox *>(box))
        texts = {QString::number(decimal->minimum(), 'f', decimal->decimals()),
                 QString::number(decimal->maximum(), 'f', decimal->decimals())};
    return metrics.horizontalAdvance(texts.first()) >= metrics.horizontalAdvance(texts.last())
               ? texts.first()
               : texts.last();
}

// Where the style draws a button's text, as the button paints it.
QRect buttonTextArea(const QPushButton *button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
}

// Everything cut, one line each, empty when every text and value shows whole.
QStringList cutTexts(const QMainWindow &window)
{
    QStringList cut;
    const auto report = [&](const QWidget *widget, const QString &text, QRect area, QSize need) {
        if (need.width() > area.width() || need.height() > area.height())
            cut.append(QStringLiteral("%1 '%2': needs %3x%4, has %5x%6")
                           .arg(widget->objectName(), text)
                           .arg(need.width())
                           .arg(need.height())
                           .arg(area.width())
                           .arg(area.height()));
    };
    for (const QLabel *label : window.findChildren<QLabel *>()) {
        const QFontMetrics metrics = label->fontMetrics();
        report(label, label->text(), label->contentsRect(),
               {metrics.horizontalAdvance(label->text()), metrics.height()});
    }
    for (const QPushButton *button : window.findChildren<QPushButton *>()) {
        const QFontMetrics metrics = button->fontMetrics();
        report(button, button->text(), buttonTextArea(button),
               {metrics.horizontalAdvance(button->text()), metrics.height()});
    }
    for (const QAbstractSpinBox *box : window.findChildren<QAbstractSpinBox *>()) {
        const QFontMetrics metrics = box->fontMetrics();
        const QString value = widestValue(box, metrics);
        // The editor keeps 2 pixels free left and right of its text.
        const QRect area = box->findChild<QLineEdit *>()->contentsRect().adjusted(2, 0, -2, 0);
        report(box, value, area, {metrics.horizontalAdvance(value), metrics.height()});
    }
    // A usual port name, as the test's window lists it.
    for (const QComboBox *combo : window.findChildren<QComboBox *>()) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        const QRect area = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                          QStyle::SC_ComboBoxEditField, combo);
        const QFontMetrics metrics = combo->fontMetrics();
        report(combo, combo->currentText(), area,
               {metrics.horizontalAdvance(combo->currentText()), metrics.height()});
    }
    return cut;
}

// Groups that overlap each other, leave the window's client area above the status bar, or
// whose contents run into their title or out of the group.
QStringList misplacedGroups(const QMainWindow &window)
{
    QStringList misplaced;
    const QList<QGroupBox *> groups = window.findChildren<QGroupBox *>();
    const QRect client(0, 0, window.width(), window.height() - window.statusBar()->height());
    for (const QGroupBox *group : groups) {
        if (!client.contains(group->geometry()))
            misplaced.append(group->objectName() + QStringLiteral(" leaves the window"));
        for (const QGroupBox *other : groups) {
            if (other != group && other->geometry().intersects(group->geometry()))
                misplaced.append(group->objectName() + QStringLiteral(" overlaps ") +
                                 other->objectName());
        }
        // The title's text, with room for the frame's gap around it.
        const QRect title(0, 0, group->fontMetrics().horizontalAdvance(group->title()) + 16,
                          group->fontMetrics().height());
        for (const QWidget *widget : group->findChildren<QWidget *>()) {
            if (!widget->isVisibleTo(group) || widget->layout())
                continue;
            const QRect inGroup(widget->mapTo(group, QPoint()), widget->size());
            if (!group->rect().contains(inGroup) || inGroup.intersects(title))
                misplaced.append(widget->objectName() + QStringLiteral(" is not inside ") +
                                 group->objectName() + QStringLiteral(" clear of its title"));
        }
    }
    return misplaced;
}

} // namespace

class FontFitTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void everyTextShowsWhole_data();
    void everyTextShowsWhole();
    void followsAFontChangeWhileOpen();

private:
    void useFont(const QString &family, int points);

    QString nativeStyle;
};

void FontFitTest::initTestCase()
{
    nativeStyle = QApplication::style()->name();
}

void FontFitTest::cleanup()
{
    for (QTranslator *translator : QCoreApplication::instance()->findChildren<QTranslator *>()) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    QApplication::setFont(QFont());
    QApplication::setStyle(nativeStyle);
}

void FontFitTest::useFont(const QString &family, int points)
{
    const QFont font(family, points);
    if (QFontInfo(font).family() != family)
        QSKIP(qPrintable(family + QStringLiteral(" is not installed")));
    QApplication::setFont(font);
}

void FontFitTest::everyTextShowsWhole_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("points");
    QTest::addColumn<bool>("fitsAsBuilt");
    QTest::addColumn<QString>("language");
    // Qt's own style, which Linux desktops get, the classic Windows one (other metrics, built
    // everywhere), and the platform's where that is yet another one.
    QStringList styles{QStringLiteral("fusion"), QStringLiteral("windows")};
    if (!styles.contains(nativeStyle, Qt::CaseInsensitive))
        styles.append(nativeStyle);
    // Liberation Sans has the metrics of the narrow dialog font the form was drawn for.
    const Font fonts[] = {{"Liberation Sans", 8},
                          {"DejaVu Sans", 9},
                          {"Cantarell", 11},
                          {"Noto Sans", 10},
                          {"DejaVu Sans", 14}};
    for (const QString &style : std::as_const(styles)) {
        for (const Font &font : fonts) {
            const bool narrow = QByteArray(font.family) == "Liberation Sans";
            QTest::addRow("%s, %s %d", qPrintable(style), font.family, font.points)
                << style << QString::fromLatin1(font.family) << font.points
                << (narrow && style == styles.first()) << QString();
        }
        // Simplified Chinese, in the CJK font a Chinese desktop uses and in DejaVu Sans, whose
        // missing glyphs come from the CJK font.
        for (const Font &font : {Font{"Noto Sans CJK SC", 9}, Font{"DejaVu Sans", 9}})
            QTest::addRow("%s, %s %d, zh_CN", qPrintable(style), font.family, font.points)
                << style << QString::fromLatin1(font.family) << font.points << false
                << QStringLiteral("zh_CN");
    }
}

void FontFitTest::everyTextShowsWhole()
{
    QFETCH(QString, style);
    QFETCH(QString, family);
    QFETCH(int, points);
    QFETCH(bool, fitsAsBuilt);
    QFETCH(QString, language);
    QApplication::setStyle(style);
    useFont(family, points);
    if (!language.isEmpty()) {
        QVERIFY(WindowTranslation::install(QLocale(language)));
        // Every text of the form is in that language now.
        QCOMPARE(QCoreApplication::translate("MainWindow", "Connect"), QStringLiteral("连接"));
    }
    MainWindow window(QStringList{QStringLiteral("ttyUSB0")});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QStringList cut = cutTexts(window);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
    const QStringList misplaced = misplacedGroups(window);
    QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced.join(u'\n')));
    QCOMPARE(window.minimumSize(), window.maximumSize());
    QCOMPARE(window.size(), window.minimumSize());
    if (fitsAsBuilt) {
        QCOMPARE(window.size(), BuiltSize);
        QCOMPARE(window.findChild<QWidget *>(QStringLiteral("groupBox"))->geometry(),
                 QRect(255, 100, 247, 93));
        QCOMPARE(window.findChild<QWidget *>(QStringLiteral("layoutWidget"))->geometry(),
                 QRect(10, 22, 32, 58));
    } else {
        QVERIFY(window.width() >= BuiltSize.width());
        QVERIFY(window.height() >= BuiltSize.height());
    }
    // The user cannot resize it.
    window.resize(window.size() + QSize(100, 100));
    QCOMPARE(window.size(), window.minimumSize());
    // Each row label stays level with its row of boxes.
    const auto middle = [&](const char *name) {
        const QWidget *widget = window.findChild<QWidget *>(QLatin1StringView(name));
        return widget->mapTo(&window, widget->rect().center()).y();
    };
    QVERIFY(qAbs(middle("ROLLlabel") - middle("RollPspinBox")) <= 4);
    QVERIFY(qAbs(middle("PITCHlabel") - middle("PitchPspinBox")) <= 4);
    QVERIFY(qAbs(middle("acclabel") - middle("accspinBox")) <= 4);
    QVERIFY(qAbs(middle("RCPitchlabel") - middle("PitchrcmaxspinBox")) <= 4);
    qInfo("%s %d pt: window %d x %d", qPrintable(family), points, window.width(), window.height());
}

void FontFitTest::followsAFontChangeWhileOpen()
{
    QApplication::setStyle(QStringLiteral("fusion"));
    useFont(QStringLiteral("Liberation Sans"), 8);
    MainWindow window(QStringList{QStringLiteral("ttyUSB0")});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.size(), BuiltSize);

    // What a desktop's font setting does to a running program, for this window alone.
    window.setFont(QFont(QStringLiteral("DejaVu Sans"), 14));
    QVERIFY(window.width() > BuiltSize.width());
    QVERIFY2(cutTexts(window).isEmpty(), qPrintable(cutTexts(window).join(u'\n')));

    // Back to the small font, the window is again exactly as built.
    window.setFont(QFont(QStringLiteral("Liberation Sans"), 8));
    QCOMPARE(window.size(), BuiltSize);
    QCOMPARE(window.findChild<QWidget *>(QStringLiteral("PIDgroupBox"))->geometry(),
             QRect(10, 0, 311, 98));
    QCOMPARE(window.findChild<QWidget *>(QStringLiteral("layoutWidget"))->geometry(),
             QRect(10, 22, 32, 58));
}

QTEST_MAIN(FontFitTest)
#include "tst_fontfit.moc"

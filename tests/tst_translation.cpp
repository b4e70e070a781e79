// SPDX-License-Identifier: GPL-3.0-or-later
#include "comparedialog.h"
#include "mainwindow.h"
#include "parameterhelp.h"
#include "windowtranslation.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTranslator>

// Checks that the program's texts and Qt's own follow the chosen locale, in single lookups, in the
// main window and in the compare dialog. Each test installs the translation first and only then
// builds a widget or looks up a text, because the lookup uses the translators installed at that
// moment. Those belong to the whole application, so cleanup() takes them away again before the
// next test or data row.
class TranslationTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void followsTheLanguage_data();
    void followsTheLanguage();
    void chineseWindow();
    void qtsOwnTextsFollow();
    void chineseCompareDialog();
};

// QtTest runs this after each test function and each data row. It finds only translators that are
// children of the application object; one with another parent would stay installed and colour the
// next row.
void TranslationTest::cleanup()
{
    // findChildren() returns a list of its own, so deleting a translator inside the loop doesn't
    // disturb the iteration.
    for (QTranslator *translator : QCoreApplication::instance()->findChildren<QTranslator *>()) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
}

void TranslationTest::followsTheLanguage_data()
{
    QTest::addColumn<QString>("locale");
    // Serves twice: as the result expected from install() and as the choice between the Chinese
    // and the English text.
    QTest::addColumn<bool>("translated");
    QTest::newRow("Simplified Chinese") << QStringLiteral("zh_CN") << true;
    QTest::newRow("Chinese in Singapore writes Simplified too") << QStringLiteral("zh_SG") << true;
    QTest::newRow("English: the source texts") << QStringLiteral("en_GB") << false;
    QTest::newRow("Traditional Chinese: none, so English") << QStringLiteral("zh_TW") << false;
    QTest::newRow("German: none, so English") << QStringLiteral("de_DE") << false;
    QTest::newRow("the C locale") << QStringLiteral("C") << false;
}

void TranslationTest::followsTheLanguage()
{
    QFETCH(QString, locale);
    QFETCH(bool, translated);
    // A language without a translation falls back to English without a word.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    QCOMPARE(WindowTranslation::install(QLocale(locale)), translated);
    // translate() hands back the source text when no installed translator knows it, so "Connect"
    // is what an untranslated locale must give.
    const QString connect = QCoreApplication::translate("MainWindow", "Connect");
    QCOMPARE(connect, translated ? QStringLiteral("连接") : QStringLiteral("Connect"));
    // The box for a second copy reads the same in every language.
    QCOMPARE(QCoreApplication::translate("main", "重复打开"), QStringLiteral("重复打开"));
}

void TranslationTest::chineseWindow()
{
    QVERIFY(WindowTranslation::install(QLocale(QStringLiteral("zh_CN"))));
    MainWindow window(QStringList{QStringLiteral("ttyUSB0")});
    QCOMPARE(window.findChild<QPushButton *>(QStringLiteral("ReadpushButton"))->text(),
             QStringLiteral("读取"));
    QCOMPARE(window.windowTitle(), QStringLiteral("GUI-1.4"));
    // The help texts follow the window's language.
    const auto *box = window.findChild<QWidget *>(QStringLiteral("RollPspinBox"));
    QVERIFY2(box->toolTip().startsWith(QStringLiteral("相机偏离")), qPrintable(box->toolTip()));
    // The parameter's name on the wire stays as it is inside the translated help text.
    QVERIFY(box->toolTip().contains(QStringLiteral("gyroRollKp")));
    QCOMPARE(box->accessibleName(), QStringLiteral("横滚 P"));
}

void TranslationTest::qtsOwnTextsFollow()
{
    // Built in, for a system without Qt's translations (and for Windows, which has none).
    QVERIFY2(QFile::exists(QStringLiteral(":/i18n/qtbase_zh_CN.qm")),
             "Qt's translation was not found at build time: install qt6-translations-l10n");
    QVERIFY(WindowTranslation::install(QLocale(QStringLiteral("zh_CN"))));
    // The file dialog, a box's context menu and the standard buttons.
    QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("查找范围："));
    // The contexts are names of Qt's classes, so these texts come from Qt's catalogue and not from
    // the program's.
    QCOMPARE(QCoreApplication::translate("QLineEdit", "Select All"), QStringLiteral("全选"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Close"), QStringLiteral("关闭"));
}

void TranslationTest::chineseCompareDialog()
{
    QVERIFY(WindowTranslation::install(QLocale(QStringLiteral("zh_CN"))));
    // The values stand in wire units: 18000 at index 3 is a Roll P of 18, in thousandths.
    const Protocol::WireValues controller = {20000, 290, 12000, 18000, 310,  10000, 120, 110,
                                             -45,   45,  -30,   30,    -300, 500,   7};
    Protocol::WireValues file = controller;
    file[3] = 15000;    // Roll P
    file[6] = 180;      // Pitch power
    file[12] = 9000000; // Roll custom angle, beyond its box
    CompareDialog dialog(controller, file, QStringLiteral("tuned.json"));
    auto *buttons = dialog.findChild<QDialogButtonBox *>();
    QCOMPARE(buttons->button(QDialogButtonBox::Close)->text(), QStringLiteral("关闭"));
    for (QAbstractButton *button : buttons->buttons()) {
        // The button is found by its role, since its text depends on the language.
        if (buttons->buttonRole(button) == QDialogButtonBox::ApplyRole)
            QTest::mouseClick(button, Qt::LeftButton);
    }
    // Hands back the old values, as if the controller had kept them in spite of the sending. Roll
    // P was sent as 15000 and is still 18000, so the summary must say 15 sent and 18 held.
    dialog.showHeld(controller);
    // Names listed with the Chinese enumeration comma, sentences joined without a space.
    QVERIFY2(
        dialog.summary().contains(QStringLiteral("横滚 P（发送 15，实际为 18）、俯仰电机功率")),
        qPrintable(dialog.summary()));
    // The full stop is followed at once by the first character of the next sentence; the check
    // below rules out a space after any full stop.
    QVERIFY2(dialog.summary().contains(QStringLiteral("。在")), qPrintable(dialog.summary()));
    QVERIFY2(!dialog.summary().contains(QStringLiteral("。 ")), qPrintable(dialog.summary()));
}

QTEST_MAIN(TranslationTest)
#include "tst_translation.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow.h"
#include "parameterhelp.h"
#include "windowtranslation.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTranslator>

class TranslationTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void followsTheLanguage_data();
    void followsTheLanguage();
    void chineseWindow();
};

void TranslationTest::cleanup()
{
    for (QTranslator *translator : QCoreApplication::instance()->findChildren<QTranslator *>()) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
}

void TranslationTest::followsTheLanguage_data()
{
    QTest::addColumn<QString>("locale");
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
    QVERIFY(box->toolTip().contains(QStringLiteral("gyroRollKp")));
    QCOMPARE(box->accessibleName(), QStringLiteral("横滚 P"));
}

QTEST_MAIN(TranslationTest)
#include "tst_translation.moc"

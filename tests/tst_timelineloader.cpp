// SPDX-License-Identifier: GPL-3.0-or-later
// Runs from a folder of its own, with no timeline's library beside it or installed.
#include "timelineloader.h"
#include "windowtranslation.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QTranslator>

// Asks for a timeline library where none can be found and checks the error text a user would read.
// Each row installs the translation for one locale, lets the loader fail, then looks for phrases
// the text must hold and for paths it must not. Installed translators hang on the application
// object, which all rows share, so cleanup() takes them off in between.
class TimelineLoaderTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void aMissingLibraryIsNamedForUsers_data();
    void aMissingLibraryIsNamedForUsers();
};

void TimelineLoaderTest::cleanup()
{
    // Qt Test calls this after each data row; a translator left installed could put its language
    // into the next row's text.
    for (QTranslator *translator : QCoreApplication::instance()->findChildren<QTranslator *>()) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
}

void TimelineLoaderTest::aMissingLibraryIsNamedForUsers_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("said");
    QTest::newRow("English") << QStringLiteral("en_GB")
                             << QStringList{QStringLiteral("without its timeline"),
                                            QStringLiteral("Debian package"),
                                            QStringLiteral("Windows installer")};
    QTest::newRow("Simplified Chinese")
        << QStringLiteral("zh_CN")
        << QStringList{QStringLiteral("没有带时间线"), QStringLiteral("Debian 软件包"),
                       QStringLiteral("Windows 安装程序")};
}

void TimelineLoaderTest::aMissingLibraryIsNamedForUsers()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, said);
    WindowTranslation::install(QLocale(locale));
    QString error;
    // The translation must be installed before this call, which fills in the text.
    QVERIFY(!TimelineLoader::plugin(&error));
    for (const QString &words : said)
        QVERIFY2(error.contains(words), qPrintable(error));
    // Folders mean nothing to a user: neither those looked in nor any other path.
    for (const QString &folder : TimelineLoader::folders()) {
        QVERIFY2(!error.contains(folder), qPrintable(error));
        // On Windows the same folder can also be written with backslashes.
        QVERIFY2(!error.contains(QDir::toNativeSeparators(folder)), qPrintable(error));
    }
    QVERIFY2(!error.contains(u'/') && !error.contains(u'\\'), qPrintable(error));
}

QTEST_MAIN(TimelineLoaderTest)
#include "tst_timelineloader.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
#include "pluginfolder.h"
#include "terminationwatch.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

class StartupTest : public QObject
{
    Q_OBJECT

private slots:
    void pluginFolderIsBesideTheProgram();
    void requestsToEndReachTheEventLoop_data();
    void requestsToEndReachTheEventLoop();
};

// A "plugins" folder in the working directory (a download folder, a USB stick) is not searched;
// the one beside the program is.
void StartupTest::pluginFolderIsBesideTheProgram()
{
    QTemporaryDir elsewhere;
    QVERIFY(QDir(elsewhere.path()).mkdir(QStringLiteral("plugins")));
    const QString planted = QDir(elsewhere.path()).canonicalPath() + QStringLiteral("/plugins");
    const QString programFolder = QCoreApplication::applicationDirPath();
    QDir besideProgram(programFolder);
    const bool madeHere = besideProgram.mkdir(QStringLiteral("plugins"));
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(elsewhere.path()));

    QCOMPARE(pluginFolder(), programFolder + QStringLiteral("/plugins"));
    QCoreApplication::addLibraryPath(pluginFolder());
    const QStringList paths = QCoreApplication::libraryPaths();

    QDir::setCurrent(before);
    if (madeHere)
        besideProgram.rmdir(QStringLiteral("plugins"));
    QVERIFY2(!paths.contains(planted), qPrintable(paths.join(u' ')));
    QVERIFY2(paths.contains(QDir(programFolder).canonicalPath() + QStringLiteral("/plugins")),
             qPrintable(paths.join(u' ')));
}

void StartupTest::requestsToEndReachTheEventLoop_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void StartupTest::requestsToEndReachTheEventLoop()
{
    QFETCH(int, signalNumber);
    TerminationWatch watch;
    QSignalSpy requests(&watch, &TerminationWatch::terminationRequested);
    QCOMPARE(std::raise(signalNumber), 0);
    QTRY_COMPARE(requests.count(), 1);
    QCOMPARE(requests.first().first().toInt(), signalNumber);
}

QTEST_GUILESS_MAIN(StartupTest)
#include "tst_startup.moc"

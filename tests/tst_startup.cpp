// SPDX-License-Identifier: GPL-3.0-or-later
#include "afterfirstpicture.h"
#include "pluginfolder.h"
#include "terminationwatch.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <csignal>

// Tests what happens around the program's start: which plugin folder is used, how a request to end
// arrives as a Qt signal, and when a postponed task runs. The tests share no state of their own,
// but the plugin test changes the process's working directory and library paths, which are global.
class StartupTest : public QObject
{
    Q_OBJECT

private slots:
    void pluginFolderIsBesideTheProgram();
    void requestsToEndReachTheEventLoop_data();
    void requestsToEndReachTheEventLoop();
    void taskWaitsForTheFirstPicture();
    void taskRunsForAWindowNeverShown();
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
    // mkdir returns false when the folder already exists, so only a folder created here is removed
    // again below.
    const bool madeHere = besideProgram.mkdir(QStringLiteral("plugins"));
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(elsewhere.path()));

    QCOMPARE(pluginFolder(), programFolder + QStringLiteral("/plugins"));
    // Qt keeps library paths in canonical form and passes over a folder that does not exist, hence
    // the mkdir above and the canonical paths in the checks.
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
    // The watch must exist before the raise, since the default action of these signals ends the
    // process.
    QCOMPARE(std::raise(signalNumber), 0);
    QTRY_COMPARE(requests.count(), 1);
    QCOMPARE(requests.first().first().toInt(), signalNumber);
}

// What can wait (the system's ports, the icon) runs once the window is on the screen, once.
void StartupTest::taskWaitsForTheFirstPicture()
{
    QWindow window;
    window.resize(100, 100);
    int runs = 0;
    const AfterFirstPicture later(&window, [&runs] { ++runs; });
    QCoreApplication::processEvents();
    QCOMPARE(runs, 0);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(runs, 1);
    // A second exposure must not run the task again.
    window.hide();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    QCOMPARE(runs, 1);
}

void StartupTest::taskRunsForAWindowNeverShown()
{
    QWindow window;
    int runs = 0;
    const AfterFirstPicture later(&window, [&runs] { ++runs; });
    // No exposure ever comes here, so the run has to start without one; the limit exceeds
    // QTRY_COMPARE's usual five seconds.
    QTRY_COMPARE_WITH_TIMEOUT(runs, 1, 10000);
}

QTEST_MAIN(StartupTest)
#include "tst_startup.moc"

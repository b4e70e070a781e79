// SPDX-License-Identifier: GPL-3.0-or-later
// The folder for the single-copy lock and the owed-answers note: this user's alone, and what
// another user planted where it would be made is never used.
#include "runtimefolder.h"
#include "simulatorprocess.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Must be the uid of the account nobody that setpriv looks up by name: chown and the expected
// messages use the number, the started programs the name.
constexpr int nobodyUid = 65534;
// Put in front of a command line, this runs it as nobody. Clearing the groups matters because
// root's supplementary groups would otherwise stay with the process.
const QStringList asNobody = {QStringLiteral("setpriv"), QStringLiteral("--reuid=nobody"),
                              QStringLiteral("--regid=nogroup"), QStringLiteral("--clear-groups")};

// What a finished program left behind. An exit code of -1 stands for a crash, so that it cannot
// pass for success.
struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// A shared temporary folder like /tmp: anyone may add to it, and only the owner of an entry may
// remove it.
class SharedTemporaryFolder
{
public:
    // QTemporaryDir makes its folder for the owner alone, so it is opened to everyone here, with
    // the sticky bit. Programs started with this environment find no XDG_RUNTIME_DIR and fall back
    // to TMPDIR, and offscreen lets the window start without a display.
    SharedTemporaryFolder()
    {
        ::chmod(QFile::encodeName(dir.path()).constData(), 01777);
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        environment.insert(QStringLiteral("TMPDIR"), dir.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }

    QString path() const { return dir.path(); }
    // The name must match the one the programs build from their own uid: 65534 gives
    // gimbal-config-65534.
    QString folderOf(uid_t uid) const
    {
        return dir.filePath(QStringLiteral("gimbal-config-%1").arg(uid));
    }
    QString ours() const { return folderOf(::geteuid()); }

    // Runs a program to its end, waiting up to 30 seconds. With a wrapper, the wrapper's first
    // word is what gets started, and the program and its arguments follow the wrapper's own:
    // setpriv, its three options, then the program.
    Run run(const QString &program, const QStringList &arguments,
            const QStringList &wrapper = {}) const
    {
        QProcess process;
        process.setProcessEnvironment(environment);
        if (wrapper.isEmpty())
            process.start(program, arguments);
        else
            process.start(wrapper.first(), wrapper.mid(1) + QStringList{program} + arguments);
        process.waitForFinished(30000);
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                process.readAllStandardOutput(), process.readAllStandardError()};
    }

    // Public because tests that must keep a process running start it themselves instead of through
    // run().
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();

private:
    QTemporaryDir dir;
};

// Root runs the test; the other user must be able to run the build and to reach the shared
// folder (a build tree may be closed to others).
bool asNobodyIsPossible(const SharedTemporaryFolder &shared)
{
    // The order counts: only root can switch users with setpriv, so the uid is checked before
    // anything is started as nobody.
    return ::geteuid() == 0 &&
           shared.run(QStringLiteral(GUARD_PROBE_PATH), {QStringLiteral("/nonexistent")}, asNobody)
                   .exitCode == 0 &&
           shared.run(QStringLiteral("test"), {QStringLiteral("-w"), shared.path()}, asNobody)
                   .exitCode == 0;
}

// qgetenv() gives a null array for a variable that was not set. Writing that back as a value would
// leave the variable set but empty, so it is unset instead.
void restoreEnvironment(const QByteArray &name, const QByteArray &value)
{
    if (value.isNull())
        qunsetenv(name.constData());
    else
        qputenv(name.constData(), value);
}

} // namespace

// Tests the choice of folder in two ways. chosenFolder() changes this process's environment,
// prepares the folders and calls RuntimeFolder::choose() directly; the other two tests start the
// real programs in a SharedTemporaryFolder, with the user nobody acting as the other user. What
// needs a second user is skipped unless root runs the test.
class RuntimeFolderTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void chosenFolder_data();
    void chosenFolder();
    void plantedByAnotherUser_data();
    void plantedByAnotherUser();
    void anotherUsersCopyDoesNotBlockOurs();

private:
    QByteArray savedTemporary;
    QByteArray savedRuntime;
};

void RuntimeFolderTest::init()
{
    savedTemporary = qgetenv("TMPDIR");
    savedRuntime = qgetenv("XDG_RUNTIME_DIR");
}

// Runs after each row, also a failed or skipped one, so the variables are put back even when a
// check left chosenFolder() early.
void RuntimeFolderTest::cleanup()
{
    restoreEnvironment("TMPDIR", savedTemporary);
    restoreEnvironment("XDG_RUNTIME_DIR", savedRuntime);
}

void RuntimeFolderTest::chosenFolder_data()
{
    QTest::addColumn<QString>("runtime");  // none, private, open, foreign
    QTest::addColumn<QString>("planted");  // what is at <temp>/gimbal-config-<uid> beforehand
    QTest::addColumn<QString>("expected"); // runtime, temporary or none
    QTest::addColumn<QString>("problem");
    QTest::newRow("runtime folder") << "private"
                                    << ""
                                    << "runtime"
                                    << "";
    QTest::newRow("no runtime folder: made") << "none"
                                             << ""
                                             << "temporary"
                                             << "";
    QTest::newRow("open runtime folder") << "open"
                                         << ""
                                         << "temporary"
                                         << "";
    // Only the owner differs here, as the mode stays 0700.
    QTest::newRow("another user's runtime folder") << "foreign"
                                                   << ""
                                                   << "temporary"
                                                   << "";
    QTest::newRow("ours from before") << "none"
                                      << "ours"
                                      << "temporary"
                                      << "";
    // A folder of ours with the wrong mode is refused, not repaired.
    QTest::newRow("ours, open to others") << "none"
                                          << "open"
                                          << "none"
                                          << "has the mode 0755, not 0700";
    QTest::newRow("another user's folder") << "none"
                                           << "foreign"
                                           << "none"
                                           << "belongs to the user nobody (uid 65534), not to you";
    // The link leads to a folder that is ours and has the mode 0700, so being a link is the only
    // ground for refusing it.
    QTest::newRow("symbolic link") << "none"
                                   << "symlink"
                                   << "none"
                                   << "is a symbolic link";
    QTest::newRow("file") << "none"
                          << "file"
                          << "none"
                          << "is no folder";
}

void RuntimeFolderTest::chosenFolder()
{
    QFETCH(QString, runtime);
    QFETCH(QString, planted);
    QFETCH(QString, expected);
    QFETCH(QString, problem);
    if ((runtime == QLatin1String("foreign") || planted == QLatin1String("foreign")) &&
        ::geteuid() != 0)
        QSKIP("giving a folder to another user needs root");
    SharedTemporaryFolder shared;
    // choose() runs in this process, which the environment kept in SharedTemporaryFolder does not
    // reach.
    qputenv("TMPDIR", QFile::encodeName(shared.path()));
    // Made after TMPDIR is set, so it lies inside the shared folder; declared after it, so it is
    // removed first.
    QTemporaryDir runtimeFolder; // made 0700
    const QByteArray runtimePath = QFile::encodeName(runtimeFolder.path());
    if (runtime == QLatin1String("none"))
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", runtimePath);
    if (runtime == QLatin1String("open"))
        QCOMPARE(::chmod(runtimePath.constData(), 0755), 0);
    if (runtime == QLatin1String("foreign"))
        QCOMPARE(::chown(runtimePath.constData(), nobodyUid, nobodyUid), 0);

    const QByteArray folder = QFile::encodeName(shared.ours());
    // All three start as a private folder of ours; the next steps then spoil the mode or the
    // owner. The mode is widened with chmod because mkdir's mode is cut by the umask.
    if (planted == QLatin1String("ours") || planted == QLatin1String("open") ||
        planted == QLatin1String("foreign"))
        QCOMPARE(::mkdir(folder.constData(), 0700), 0);
    if (planted == QLatin1String("open"))
        QCOMPARE(::chmod(folder.constData(), 0755), 0);
    if (planted == QLatin1String("foreign"))
        QCOMPARE(::chown(folder.constData(), nobodyUid, nobodyUid), 0);
    if (planted == QLatin1String("symlink"))
        QCOMPARE(::symlink(runtimePath.constData(), folder.constData()), 0);
    // Opening for writing creates the file, and the temporary QFile closes it again at once.
    if (planted == QLatin1String("file"))
        QVERIFY(QFile(shared.ours()).open(QIODevice::WriteOnly));

    const RuntimeFolder::Choice choice = RuntimeFolder::choose();
    if (expected == QLatin1String("runtime"))
        QCOMPARE(choice.path, runtimeFolder.path());
    else if (expected == QLatin1String("temporary"))
        QCOMPARE(choice.path, shared.ours());
    else
        QVERIFY2(choice.path.isEmpty(), qPrintable(choice.path));
    QVERIFY2(choice.problem.contains(problem), qPrintable(choice.problem));
    if (!choice.path.isEmpty()) {
        // lstat, not stat: a link must show up as a link and not as the folder it leads to.
        struct stat status = {};
        QCOMPARE(::lstat(QFile::encodeName(choice.path).constData(), &status), 0);
        QVERIFY(S_ISDIR(status.st_mode));
        // The mask keeps the set-id and sticky bits as well, so the mode must be 0700 exactly.
        QCOMPARE(status.st_mode & 07777, mode_t(0700));
        QCOMPARE(status.st_uid, ::geteuid());
    }
}

void RuntimeFolderTest::plantedByAnotherUser_data()
{
    QTest::addColumn<QString>("plant"); // a folder or a symbolic link made by the user nobody
    QTest::addColumn<QString>("program");
    QTest::newRow("folder: the window") << "folder"
                                        << "window";
    QTest::newRow("folder: gimbal-cli") << "folder"
                                        << "cli";
    QTest::newRow("folder: the guard") << "folder"
                                       << "guard";
    QTest::newRow("symbolic link: the window") << "symlink"
                                               << "window";
    QTest::newRow("symbolic link: gimbal-cli") << "symlink"
                                               << "cli";
}

// Another user made the folder first: the program says so once and goes on without it.
void RuntimeFolderTest::plantedByAnotherUser()
{
    QFETCH(QString, plant);
    QFETCH(QString, program);
    SharedTemporaryFolder shared;
    if (!asNobodyIsPossible(shared))
        QSKIP("needs root, and a build and a temporary folder the user nobody may use");
    // Both are made by a process of nobody, so the entry belongs to nobody from the start. The
    // link leads to the shared folder, where anyone may write: a program that followed it would
    // succeed and leave its files there for the last check to find.
    const Run planting =
        plant == QLatin1String("folder")
            ? shared.run(QStringLiteral("mkdir"),
                         {QStringLiteral("-m"), QStringLiteral("700"), shared.ours()}, asNobody)
            : shared.run(QStringLiteral("ln"), {QStringLiteral("-s"), shared.path(), shared.ours()},
                         asNobody);
    QCOMPARE(planting.exitCode, 0);

    QByteArray err;
    if (program == QLatin1String("guard")) {
        const Run guard = shared.run(QStringLiteral(GUARD_PROBE_PATH), {QStringLiteral("-")});
        QCOMPARE(guard.out.trimmed(), QByteArray("unavailable"));
        err = guard.err;
    } else if (program == QLatin1String("cli")) {
        // Gives gimbal-cli something to read from, so that exit code 0 shows the command did its
        // work without the folder.
        SimulatorProcess simulator;
        QVERIFY(simulator.isRunning());
        const Run cli =
            shared.run(QStringLiteral(GIMBAL_CLI_PATH),
                       {QStringLiteral("--port"), simulator.devicePath(), QStringLiteral("read")});
        QCOMPARE(cli.exitCode, 0);
        QVERIFY(cli.out.contains("gyroRollKp"));
        err = cli.err;
    } else {
        // The window starts, without the guard, and ends as asked.
        QProcess window;
        // run() waits for a program to end, and the window ends only when told to.
        window.setProcessEnvironment(shared.environment);
        window.start(QStringLiteral(GIMBAL_CONFIG_PATH), QStringList{});
        QVERIFY(window.waitForStarted(10000));
        // Each poll appends what has come since the last one, so a message that arrives in two
        // parts is still found, and err keeps the whole output for the count below.
        QTRY_VERIFY_WITH_TIMEOUT(
            (err += window.readAllStandardError()).contains("without the single-copy check"),
            20000);
        QCOMPARE(window.state(), QProcess::Running);
        window.terminate();
        QVERIFY(window.waitForFinished(10000));
        QCOMPARE(window.exitStatus(), QProcess::NormalExit);
        // SIGTERM is 15, so 143 is expected: the window handles the signal and exits by itself,
        // where an unhandled signal would be reported as a crash.
        QCOMPARE(window.exitCode(), 128 + SIGTERM);
        // Also what was written while ending, so that a second notice at that point would be
        // counted.
        err += window.readAllStandardError();
    }
    QCOMPARE(err.count("no private runtime folder"), 1);
    const QByteArray why = plant == QLatin1String("folder")
                               ? QByteArray("belongs to the user nobody (uid 65534), not to you")
                               : QByteArray("is a symbolic link");
    // The path and the reason must stand together. As this test runs as root, the path ends in
    // gimbal-config-0.
    QVERIFY2(err.contains(QFile::encodeName(shared.ours()) + ' ' + why), err.constData());
    // Nothing of ours went into the other user's folder or where the link points.
    const QStringList ours = {QStringLiteral("my_app_id*"), QStringLiteral("gimbal-cli-owed*")};
    // For a link, QDir lists the folder it leads to, so one check covers both ways of planting.
    QVERIFY(QDir(shared.ours()).entryList(ours, QDir::AllEntries | QDir::System).isEmpty());
}

// A copy another user runs holds that user's lock, in that user's folder; ours starts.
void RuntimeFolderTest::anotherUsersCopyDoesNotBlockOurs()
{
    SharedTemporaryFolder shared;
    if (!asNobodyIsPossible(shared))
        QSKIP("needs root, and a build and a temporary folder the user nobody may use");
    // Not started through run(), because the holder has to stay alive while our own copy starts.
    QProcess holder;
    holder.setProcessEnvironment(shared.environment);
    holder.start(asNobody.first(),
                 asNobody.mid(1) + QStringList{QStringLiteral(GUARD_PROBE_PATH),
                                               QStringLiteral("-"), QStringLiteral("--hold")});
    // The lock is certain to be held only once this line has arrived; starting ours earlier would
    // prove nothing.
    QVERIFY(holder.waitForReadyRead(10000));
    QCOMPARE(holder.readLine().trimmed(), QByteArray("acquired"));
    struct stat status = {};
    // Shows that the holder made a folder under its own uid, private to it, so the two copies do
    // not share one.
    QCOMPARE(::lstat(QFile::encodeName(shared.folderOf(nobodyUid)).constData(), &status), 0);
    QCOMPARE(status.st_uid, uid_t(nobodyUid));
    QCOMPARE(status.st_mode & 07777, mode_t(0700));

    const Run ours = shared.run(QStringLiteral(GUARD_PROBE_PATH), {QStringLiteral("-")});
    QCOMPARE(ours.out.trimmed(), QByteArray("acquired"));
    // Nothing was planted at our own path, so there is nothing to report.
    QVERIFY2(ours.err.isEmpty(), ours.err.constData());
    // The end of its input is what lets the holder finish.
    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished(10000));
}

// No GUI is needed in this process, as the window under test runs in one of its own.
QTEST_GUILESS_MAIN(RuntimeFolderTest)
#include "tst_runtimefolder.moc"

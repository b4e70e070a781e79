// SPDX-License-Identifier: GPL-3.0-or-later
// gimbal-cli as a clumsy or hostile user and a real board would treat it: full disks, device
// nodes as targets, endless files, late and restarting controllers, slow bridges.
#include "clifixture.h"
#include "cliprocess.h"
#include "pseudoterminalpair.h"
#include "testdata.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using TestData::fileContents;
using TestData::writeFile;

namespace {

// Runs gimbal-cli while the test plays the controller on a pseudo-terminal, answering the first
// read request with `first` and every later one with `later`.
CliResult runAgainst(PseudoTerminalPair &pty, const QStringList &arguments, const QByteArray &first,
                     const QByteArray &later)
{
    // The options that runAgainst adds come before the caller's arguments, so a call needs to pass
    // just the command and its operands, such as save and a file name.
    QProcess cli;
    cli.start(QStringLiteral(GIMBAL_CLI_PATH),
              QStringList{QStringLiteral("--port"), pty.devicePath(), QStringLiteral("--timeout"),
                          QStringLiteral("5")} +
                  arguments);
    // Bytes pile up here because a request may arrive split over several reads; testing each read
    // alone could miss it.
    QByteArray received;
    int requests = 0;
    // Waiting at most 10 ms per turn lets one loop serve both sides: it notices the program's end
    // and still answers requests soon after they arrive.
    while (!cli.waitForFinished(10)) {
        received += pty.readAvailable();
        if (received.contains(TestData::readRequestBytes)) {
            // Emptying the buffer keeps an answered request from being found again on the next
            // turn, which would send a second report nobody asked for.
            received.clear();
            // The postfix increment compares the count before this request: the first sees 0 and
            // gets `first`, the second sees 1 and gets `later`.
            pty.write(requests++ == 0 ? first : later);
        }
        // waitForFinished() also returns false for a process that is not running any more, so
        // without this check the loop could go on forever.
        if (cli.state() == QProcess::NotRunning)
            break;
    }
    // A crash becomes -1, a value that none of the tests expects, so it cannot pass for one of the
    // exit codes 0, 1 or 2.
    return {cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1,
            cli.readAllStandardOutput(), cli.readAllStandardError()};
}

// Every read request answered with `report`.
CliResult runAgainst(PseudoTerminalPair &pty, const QStringList &arguments,
                     const QByteArray &report)
{
    return runAgainst(pty, arguments, report, report);
}

// Text that is not JSON, or JSON without a "parameters" object, gives an empty object here. A
// lookup in it yields 0 through toInt(), so the callers' comparisons with 20000 or 300 fail
// instead of passing by accident.
QJsonObject parametersIn(const QString &profile)
{
    return QJsonDocument::fromJson(fileContents(profile))
        .object()
        .value(QStringLiteral("parameters"))
        .toObject();
}

} // namespace

// Runs gimbal-cli as a separate process and judges it from outside: by its exit code, its two
// output streams, the files it leaves and the commands the simulated controller logged. QtTest
// calls init() and cleanup() around each test function and data row, so each starts with its own
// simulator. Tests that need another kind of controller call startSimulator() again with options,
// and those that need exact report bytes use runAgainst() instead. QObject has to stay the first
// base class, because moc requires it.
class CliSafetyTest : public QObject, private CliFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void fullDiskLosesNothing();
    void specialTargetsAreRefused_data();
    void specialTargetsAreRefused();
    void symlinkToProfileIsFollowed();
    void protectedTargetsAreRefused_data();
    void protectedTargetsAreRefused();
    void longNamesSaveAndLoad_data();
    void longNamesSaveAndLoad();
    void backupsNeverOverwrite();
    void outOfRangeBackupIsRestored();
    void handWrittenOutOfRangeIsRefused();
    void nonIntegerReportWritesNothing();
    void untrustworthyReportIsNotRead_data();
    void untrustworthyReportIsNotRead();
    void endlessOrHugeFilesAreRefused_data();
    void endlessOrHugeFilesAreRefused();
    void profileFromStandardInput();
    void lateControllerIsVerified();
    void restartingBoard();
    void restartingBoardRunAfterRun();
    void slowPiecesAreGathered();
    void diffExitCodes();
    void unexpectedArgumentsAreUsageErrors_data();
    void unexpectedArgumentsAreUsageErrors();
    void unknownNameListsTheNames();
    void busyPortNamesItsHolder();
    void permissionProblemsSayWhy_data();
    void permissionProblemsSayWhy();
    void rtsIsHeldInactiveAndDtrLeftAlone();
    void incompleteTrafficLogFailsTheCommand();

public:
    CliSafetyTest()
        : CliFixture({QStringLiteral("--ack-delay"), QStringLiteral("50")}, SuiteTimeoutSeconds)
    {}

private:
    // Being static, this can be handed to the base class constructor before the object's own
    // members exist.
    static constexpr int SuiteTimeoutSeconds = 6;
    // An empty string means that nothing is mounted, and cleanup() relies on that.
    QString mountPoint;

    // Counts the logged commands that set a parameter, such as "vmp accTimeConstant 6". The
    // refusal tests expect 0, which shows that the command gave up before changing the controller.
    qsizetype setLines() const
    {
        const QByteArrayList lines = receivedLines(log);
        return std::count_if(lines.cbegin(), lines.cend(),
                             [](const QByteArray &line) { return line.startsWith("vmp"); });
    }
};

void CliSafetyTest::init()
{
    // restartingBoard() raises this limit, so it is put back before each case.
    timeoutSeconds = SuiteTimeoutSeconds;
    QVERIFY(prepareCase());
    startSimulator();
}

void CliSafetyTest::cleanup()
{
    simulator.reset();
    // This also runs after a failed check, which leaves the test function early. MNT_DETACH takes
    // the mount out of the tree even if something still has a file open on it, so the folder can
    // be removed afterwards.
    if (!mountPoint.isEmpty())
        ::umount2(QFile::encodeName(mountPoint).constData(), MNT_DETACH);
    mountPoint.clear();
}

// With no free space, save must leave the old profile whole, and load must send nothing because it
// cannot first store a backup of the controller's values.
void CliSafetyTest::fullDiskLosesNothing()
{
    if (::geteuid() != 0)
        QSKIP("needs root to mount a small tmpfs as a full disk");
    // Set before the mount so that cleanup() undoes it even if a later check fails; if the mount
    // itself fails, it is emptied again below.
    mountPoint = path("full");
    QVERIFY(QDir().mkpath(mountPoint));
    if (::mount("tmpfs", QFile::encodeName(mountPoint).constData(), "tmpfs", 0, "size=64k") != 0) {
        mountPoint.clear();
        QSKIP("cannot mount a tmpfs here");
    }
    const QString profile = mountPoint + QStringLiteral("/prof.json");
    const QString tuned = mountPoint + QStringLiteral("/new.json");
    // Both files have to exist before the filler takes the remaining space.
    QVERIFY(writeFile(profile, "the user's old profile"));
    QVERIFY(writeFile(tuned, TestData::handWrittenProfile()));
    QFile filler(mountPoint + QStringLiteral("/filler"));
    // Without buffering, a write that finds no room fails at once. A buffered file would accept
    // the bytes in memory and report the problem later.
    QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    // Small steps of 512 bytes use up the space until not even one more step fits; write() then
    // returns -1 and the loop ends.
    while (filler.write(QByteArray(512, 'x')) > 0) {
    }
    filler.close();

    const CliResult save = runCli(withPort({QStringLiteral("save"), profile}));
    QCOMPARE(save.exitCode, 1);
    QVERIFY2(save.err.contains("No space left"), save.err.constData());
    QCOMPARE(fileContents(profile), QByteArray("the user's old profile"));

    const CliResult load = runCli(withPort({QStringLiteral("load"), tuned}));
    QCOMPARE(load.exitCode, 1);
    QVERIFY(!load.out.contains("kept in"));
    // No value may reach the controller when its old ones could not be kept.
    QCOMPARE(setLines(), 0);
    // A backup that was begun and then ran out of space must not stay behind, since it could be
    // mistaken for a usable one.
    QCOMPARE(QDir(mountPoint).entryList({QStringLiteral("new.json.before-*")}), QStringList());
}

void CliSafetyTest::specialTargetsAreRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO") << QStringLiteral("fifo");
    QTest::newRow("device node") << QStringLiteral("device");
    QTest::newRow("directory") << QStringLiteral("directory");
}

void CliSafetyTest::specialTargetsAreRefused()
{
    QFETCH(QString, kind);
    const QString target = path("target");
    const QByteArray name = QFile::encodeName(target);
    // Remembers what was created, so that the check after the run can tell whether the target was
    // replaced by a regular file.
    mode_t type = 0;
    if (kind == QLatin1StringView("fifo")) {
        // Opening a FIFO for writing blocks until a reader appears, so a program that opened it
        // without looking first would hang here.
        QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        type = S_IFIFO;
    } else if (kind == QLatin1StringView("device")) {
        // A private twin of /dev/null, so a fault here cannot harm the real one.
        if (::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            QSKIP("cannot make a device node here (needs root)");
        type = S_IFCHR;
    } else {
        QVERIFY(QDir().mkdir(target));
        type = S_IFDIR;
    }
    const CliResult result = runCli(withPort({QStringLiteral("save"), target}));
    QCOMPARE(result.exitCode, 2);
    QVERIFY(result.err.contains("regular file"));
    struct stat status = {};
    // lstat() describes the entry itself, and S_IFMT below strips the permission bits, so just the
    // kind of file is compared.
    QCOMPARE(::lstat(name.constData(), &status), 0);
    QCOMPARE(status.st_mode & S_IFMT, type);
    // The target's own name has no dot and does not match, so the list shows just leftovers such
    // as a temporary file named after it.
    QCOMPARE(QDir(dir->path()).entryList({QStringLiteral("target.*")}), QStringList());
}

void CliSafetyTest::symlinkToProfileIsFollowed()
{
    QVERIFY(writeFile(path("real.json"), "old"));
    QVERIFY(QFile::link(path("real.json"), path("link.json")));
    QCOMPARE(runCli(withPort({QStringLiteral("save"), path("link.json")})).exitCode, 0);
    QVERIFY(QFileInfo(path("link.json")).isSymLink());
    QCOMPARE(parametersIn(path("real.json")).value(QStringLiteral("gyroPitchKp")).toInt(), 20000);
}

void CliSafetyTest::protectedTargetsAreRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("reason");
    QTest::newRow("read-only") << QStringLiteral("read-only")
                               << QByteArray("is read-only (its permissions are r--r--r--)");
    QTest::newRow("another user's")
        << QStringLiteral("foreign") << QByteArray("belongs to the user nobody");
}

// The folder is the user's, so a rename would replace the file: the file's own permissions and
// owner decide instead.
void CliSafetyTest::protectedTargetsAreRefused()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, reason);
    const QString target = path("kept.json");
    const QByteArray name = QFile::encodeName(target);
    QVERIFY(writeFile(target, TestData::handWrittenProfile()));
    if (kind == QLatin1StringView("read-only")) {
        // Root may write to a file whatever its mode, so when the suite runs as root the refusal
        // has to come from looking at the permission bits, not from a failed open.
        QCOMPARE(::chmod(name.constData(), 0444), 0);
    } else {
        if (::geteuid() != 0)
            QSKIP("giving a file to another user needs root");
        const passwd *nobody = ::getpwnam("nobody");
        if (!nobody)
            QSKIP("there is no user nobody here");
        QCOMPARE(::chown(name.constData(), nobody->pw_uid, nobody->pw_gid), 0);
        // Everyone may write to the file now, which leaves the owner as the one reason to refuse
        // it.
        QCOMPARE(::chmod(name.constData(), 0666), 0);
    }
    const CliResult result = runCli(withPort({QStringLiteral("save"), target}));
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains("cannot save: " + name + ' ' + reason), result.err.constData());
    QVERIFY(result.err.contains("the old file is unchanged"));
    QCOMPARE(fileContents(target), TestData::handWrittenProfile());
    // Just the profile itself may match, so a refused save leaves neither a temporary file nor a
    // backup beside it.
    QCOMPARE(QDir(dir->path()).entryList({QStringLiteral("kept.*")}),
             QStringList{QStringLiteral("kept.json")});
}

void CliSafetyTest::longNamesSaveAndLoad_data()
{
    QTest::addColumn<int>("bytes");
    // A file name may have 255 bytes on the usual Linux file systems. A backup adds ".before-"
    // (8), a time stamp (15) and ".json" (5), 28 bytes in all: 227 + 28 = 255 just fits, while 228
    // + 28 = 256 is one too many and the name has to be shortened. 255 is a profile name that
    // already uses the whole limit.
    for (const int bytes : {227, 228, 249, 252, 255})
        QTest::addRow("%d bytes", bytes) << bytes;
}

void CliSafetyTest::longNamesSaveAndLoad()
{
    QFETCH(int, bytes);
    // The suffix takes 5 bytes, so 227 gives 222 letters and ".json". All characters are ASCII,
    // which makes characters and bytes the same number.
    const QString name = QString(bytes - 5, u'p') + QStringLiteral(".json");
    const QString profile = dir->filePath(name);
    const CliResult saved = runCli(withPort({QStringLiteral("save"), profile}));
    QVERIFY2(saved.exitCode == 0, saved.err.constData());
    QCOMPARE(parametersIn(profile).value(QStringLiteral("gyroPitchKp")).toInt(), 20000);
    // The second load may fall into the same second as the first, and it must still get a backup
    // name of its own.
    for (int run = 0; run < 2; ++run) {
        const CliResult loaded = runCli(withPort({QStringLiteral("load"), profile}));
        QVERIFY2(loaded.exitCode == 0, loaded.err.constData());
    }
    const QStringList backups = QDir(dir->path()).entryList({QStringLiteral("*.before-*.json")});
    QCOMPARE(backups.size(), 2);
    for (const QString &backup : backups) {
        QVERIFY(QFile::encodeName(backup).size() <= 255);
        // The part before ".before-" may be cut short but must remain a beginning of the profile's
        // name, so that the user can tell which profile the backup belongs to.
        QVERIFY2(name.startsWith(backup.left(backup.indexOf(QStringLiteral(".before-")))),
                 qPrintable(backup));
        // The loaded profile was saved from this same controller, so loading it changes nothing
        // and both backups hold 20000.
        QCOMPARE(parametersIn(dir->filePath(backup)).value(QStringLiteral("gyroPitchKp")).toInt(),
                 20000);
    }
}

void CliSafetyTest::backupsNeverOverwrite()
{
    QVERIFY(writeFile(path("tuned.json"), TestData::handWrittenProfile()));
    // Names a backup would take in the next seconds are already taken by the user's files.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Thirty names, one for each second from now on in UTC, cover the three loads below as long as
    // those finish within that time.
    QStringList taken;
    for (int second = 0; second < 30; ++second) {
        const QString name = path("tuned.json.before-") +
                             now.addSecs(second).toString(QStringLiteral("yyyyMMdd-HHmmss")) +
                             QStringLiteral(".json");
        QVERIFY(writeFile(name, "keep me"));
        taken.append(name);
    }
    for (int run = 0; run < 3; ++run)
        QCOMPARE(runCli(withPort({QStringLiteral("load"), path("tuned.json")})).exitCode, 0);
    // The user's files must still have their own text, which shows that the loads went around the
    // taken names.
    for (const QString &name : taken)
        QCOMPARE(fileContents(name), QByteArray("keep me"));
    // The pattern wants two more hyphens after "before-". A taken name has one, between date and
    // time, so just the names with a further part match. The list is sorted by name and the stamp
    // runs from year to second, so the first entry is the oldest backup.
    const QStringList backups =
        QDir(dir->path()).entryList({QStringLiteral("tuned.json.before-*-*-*.json")});
    QCOMPARE(backups.size(), 3);
    // The first backup holds what the controller had before the first load.
    QCOMPARE(
        parametersIn(dir->filePath(backups.first())).value(QStringLiteral("gyroPitchKp")).toInt(),
        20000);
}

void CliSafetyTest::outOfRangeBackupIsRestored()
{
    // Another tool once set values the window would never send.
    QVERIFY(writeFile(path("flash.txt"), "maxPWMmotorRoll 300\ngyroRollKp 150000\n"));
    // Replaces the simulator that init() started; the state file has to be written first.
    startSimulator({QStringLiteral("--state"), path("flash.txt")});
    QVERIFY(writeFile(path("tuned.json"), TestData::handWrittenProfile()));
    QCOMPARE(runCli(withPort({QStringLiteral("load"), path("tuned.json")})).exitCode, 0);
    const QStringList backups =
        QDir(dir->path()).entryList({QStringLiteral("tuned.json.before-*.json")});
    QCOMPARE(backups.size(), 1);
    const QString backup = dir->filePath(backups.first());
    // The backup must record 300 as it was, not a value pulled back into the allowed range.
    QCOMPARE(parametersIn(backup).value(QStringLiteral("maxPWMmotorRoll")).toInt(), 300);

    // A backup is allowed to bring back what the controller really had, with the unusual values
    // named on the error stream. handWrittenOutOfRangeIsRefused() shows the opposite for the same
    // 300 in an ordinary profile.
    const CliResult restored = runCli(withPort({QStringLiteral("load"), backup}));
    QCOMPARE(restored.exitCode, 0);
    QVERIFY2(restored.err.contains("maxPWMmotorRoll = 300"), restored.err.constData());
    QVERIFY(restored.err.contains("gyroRollKp = 150000"));
    // Reading the controller again and finding no difference proves that the values were really
    // restored and not just accepted.
    const CliResult diff = runCli(withPort({QStringLiteral("diff"), backup}));
    QCOMPARE(diff.exitCode, 0);
}

void CliSafetyTest::handWrittenOutOfRangeIsRefused()
{
    QByteArray profile = TestData::handWrittenProfile();
    // If the text to replace were missing, the profile would stay valid and the load would
    // succeed, so the exit code check below would fail and show it.
    profile.replace("\"maxPWMmotorRoll\": 101", "\"maxPWMmotorRoll\": 300");
    QVERIFY(writeFile(path("hand.json"), profile));
    const CliResult result = runCli(withPort({QStringLiteral("load"), path("hand.json")}));
    QCOMPARE(result.exitCode, 2);
    QVERIFY(result.err.contains("out of range"));
    // The whole profile has to be checked before the first value goes out, or the controller would
    // be left with half of it.
    QCOMPARE(setLines(), 0);
}

void CliSafetyTest::nonIntegerReportWritesNothing()
{
    PseudoTerminalPair pty;
    // The third and sixth words stand for whole numbers, 12000 and 20000, but are not written as
    // integers. They must be reported by parameter name and original text, not rounded or
    // converted.
    const QByteArray report =
        "20000 290 1.2e4 18000 310 20000.0 120 110 -45 45 -30 30 -300 500 7 100\r\n";
    const CliResult save = runAgainst(pty, {QStringLiteral("save"), path("x.json")}, report);
    QCOMPARE(save.exitCode, 1);
    QVERIFY2(save.err.contains("gyroPitchKd ('1.2e4')"), save.err.constData());
    QVERIFY(save.err.contains("gyroRollKd ('20000.0')"));
    QVERIFY(!QFile::exists(path("x.json")));

    QVERIFY(writeFile(path("tuned.json"), TestData::handWrittenProfile()));
    const CliResult load = runAgainst(pty, {QStringLiteral("load"), path("tuned.json")}, report);
    QCOMPARE(load.exitCode, 1);
    QVERIFY(!pty.readAvailable().contains("vmp"));
    // No backup may be made from a report that could not be read.
    QCOMPARE(QDir(dir->path()).entryList({QStringLiteral("tuned.json.before-*")}), QStringList());

    // Exit code 1 is also what diff returns for a real difference, so the message has to show that
    // it was the read that failed.
    const CliResult diff = runAgainst(pty, {QStringLiteral("diff"), path("tuned.json")}, report);
    QCOMPARE(diff.exitCode, 1);
    QVERIFY(diff.err.contains("gyroPitchKd ('1.2e4')"));
    QVERIFY(!diff.out.contains("no differences"));
}

void CliSafetyTest::untrustworthyReportIsNotRead_data()
{
    // `first` is the answer to the first request; a good report answers the later ones. `named` is
    // the text the error must contain, and it stays empty for the rows that recover.
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("named");
    const QByteArray good = TestData::standardReport;
    QByteArrayList words = good.trimmed().split(' ');
    // Moves the closing 100 to the front. The words and their number stay the same, so just the
    // position gives the fault away.
    words.prepend(words.takeLast());
    // Malformed: no answer, asked again, and the good report that follows is read.
    QTest::newRow("bad marker") << QByteArray(good).replace(" 100\r", " 101\r") << 0
                                << QByteArray();
    QTest::newRow("marker first") << words.join(' ') + "\r\n" << 0 << QByteArray();
    // Corrupted: the read fails, naming the word.
    QTest::newRow("a word") << QByteArray(good).replace("20000 290", "20000 abc") << 1
                            << QByteArray("gyroPitchKi ('abc')");
    // Forty digits are far more than a 64-bit integer can hold (19 or 20), so the word must be
    // reported as it came, not wrapped around or cut to a limit.
    QTest::newRow("40 digits") << QByteArray(good).replace("20000 290",
                                                           "20000 " + QByteArray(40, '4'))
                               << 1 << "gyroPitchKi ('" + QByteArray(40, '4') + "')";
}

void CliSafetyTest::untrustworthyReportIsNotRead()
{
    QFETCH(QByteArray, first);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, named);
    PseudoTerminalPair pty;
    // Both output formats must behave alike. Each run counts its requests anew, so each one gets
    // the faulty report first.
    for (const char *format : {"read", "--json"}) {
        QStringList arguments{QStringLiteral("read")};
        if (qstrcmp(format, "--json") == 0)
            arguments.append(QStringLiteral("--json"));
        const CliResult read = runAgainst(pty, arguments, first, TestData::standardReport);
        QCOMPARE(read.exitCode, exitCode);
        if (exitCode == 0) {
            QVERIFY2(read.out.contains("20000"), read.out.constData());
            continue;
        }
        QVERIFY2(read.err.contains(named), read.err.constData());
        QVERIFY2(read.err.contains("corrupted"), read.err.constData());
        // Nothing may reach standard output on failure, so that a script does not take part of a
        // report for a result.
        QCOMPARE(read.out, QByteArray());
    }
}

void CliSafetyTest::endlessOrHugeFilesAreRefused_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("file");
    QTest::newRow("load /dev/zero") << QStringLiteral("load") << QStringLiteral("/dev/zero");
    QTest::newRow("diff /dev/zero") << QStringLiteral("diff") << QStringLiteral("/dev/zero");
    QTest::newRow("load a FIFO") << QStringLiteral("load") << QStringLiteral("fifo");
    QTest::newRow("load 2 MiB") << QStringLiteral("load") << QStringLiteral("huge");
    QTest::newRow("load a directory") << QStringLiteral("load") << QStringLiteral("dir");
}

void CliSafetyTest::endlessOrHugeFilesAreRefused()
{
    QFETCH(QString, command);
    QFETCH(QString, file);
    // The row's short word is swapped for a real path inside the case's folder; /dev/zero passes
    // through unchanged.
    if (file == QLatin1StringView("fifo")) {
        file = path("fifo");
        // Opening a FIFO for reading blocks while nobody writes to it, so the program has to look
        // at the kind of file before it opens it.
        QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    } else if (file == QLatin1StringView("huge")) {
        file = path("huge.json");
        QVERIFY(writeFile(file, QByteArray(2 * 1024 * 1024, ' ')));
    } else if (file == QLatin1StringView("dir")) {
        file = dir->path();
    }
    const CliResult result = runCli(withPort({command, file}));
    QCOMPARE(result.exitCode, 2);
    // One line break means one short message for the user.
    QCOMPARE(result.err.count('\n'), 1);
    QCOMPARE(setLines(), 0);
}

// A lone "-" makes the command take the profile from standard input. Exit code 1 means that it was
// read and compared and differs from the controller; endless input must be refused with 2, as a
// file would be.
void CliSafetyTest::profileFromStandardInput()
{
    QVERIFY(writeFile(path("tuned.json"), TestData::handWrittenProfile()));
    CliOptions options;
    options.standardInputFile = path("tuned.json");
    const CliResult loaded =
        runCli(withPort({QStringLiteral("diff"), QStringLiteral("-")}), options);
    QCOMPARE(loaded.exitCode, 1);
    options.standardInputFile = QStringLiteral("/dev/zero");
    QCOMPARE(runCli(withPort({QStringLiteral("diff"), QStringLiteral("-")}), options).exitCode, 2);
}

void CliSafetyTest::lateControllerIsVerified()
{
    // The controller now answers late, so load must wait for the report and must not take the
    // early silence for a failure.
    startSimulator({QStringLiteral("--late-ms"), QStringLiteral("1200")});
    QVERIFY(writeFile(path("tuned.json"), TestData::handWrittenProfile()));
    const CliResult result =
        runCli(withPort({QStringLiteral("--timeout"), QStringLiteral("12"), QStringLiteral("load"),
                         path("tuned.json"), QStringLiteral("--write")}));
    QVERIFY2(result.exitCode == 0, result.err.constData());
    QVERIFY(result.out.contains("loaded and verified"));
    // Written to flash after the values were sent, and confirmed by a read after that.
    const QByteArrayList lines = receivedLines(log);
    // lastIndexOf() gives -1 for a command that was not sent, so a missing VMW fails this check as
    // well.
    QVERIFY(lines.lastIndexOf("VMW") > lines.lastIndexOf("vmp accTimeConstant 6"));
    QCOMPARE(lines.last(), QByteArray("TSM"));
}

void CliSafetyTest::restartingBoard()
{
    // Each open restarts the board and drops what it was asked while it boots; the requests a
    // run leaves owed make the next one wait too. gimbal-cli's own time-out leaves room for
    // that on a loaded machine; 6 s did not (about 1 run in 6 under load).
    timeoutSeconds = 12;
    startSimulator({QStringLiteral("--reset-on-open"), QStringLiteral("--boot-ms"),
                    QStringLiteral("500"), QStringLiteral("--state"), path("flash.txt")});
    // Returns the third word of the parameter's line. From "gyroRollKi 0.31 310" that is 310, the
    // integer the controller stores; -1 means that no line began with the name.
    const auto read = [&](const char *parameter) {
        const CliResult result = runCli(withPort({QStringLiteral("read")}));
        for (const QByteArray &line : result.out.split('\n')) {
            if (line.startsWith(parameter))
                return line.simplified().split(' ').value(2).toInt();
        }
        return -1;
    };

    // --write sends, verifies and stores in one session: the change survives the next open.
    const CliResult kept = runCli(withPort(
        {QStringLiteral("set"), QStringLiteral("gyroRollKp=25"), QStringLiteral("--write")}));
    QVERIFY2(kept.exitCode == 0, kept.err.constData());
    // The command line takes the displayed value and the controller holds a thousand times that,
    // so 25 is read back as 25000.
    QCOMPARE(read("gyroRollKp"), 25000);

    // Plain set warns that the next open loses the change, and it does.
    const CliResult lost =
        runCli(withPort({QStringLiteral("set"), QStringLiteral("gyroRollKp=30")}));
    QVERIFY2(lost.exitCode == 0, lost.err.constData());
    QVERIFY(lost.err.contains("working memory only"));

    // write --verify cannot bring the lost change back and does not claim it: it says the board
    // did not answer at once and shows what the flash holds.
    const CliResult written =
        runCli(withPort({QStringLiteral("write"), QStringLiteral("--verify")}));
    QVERIFY2(written.exitCode == 0, written.err.constData());
    QVERIFY2(written.err.contains("did not answer at once"), written.err.constData());
    QVERIFY(written.out.contains("gyroRollKp"));
    QVERIFY(written.out.contains("25000"));
    // Showing 30000 would claim a value that the restart has already thrown away.
    QVERIFY(!written.out.contains("30000"));
    QCOMPARE(read("gyroRollKp"), 25000);
}

// Every open restarts the board, and each run's first request goes out while it boots: the
// answer to the next is the run's own, and what the run hands on does not make the next run,
// whose open restarts the board again, wait for answers that never come.
void CliSafetyTest::restartingBoardRunAfterRun()
{
    startSimulator(
        {QStringLiteral("--reset-on-open"), QStringLiteral("--boot-ms"), QStringLiteral("500")});
    // What the board was asked, answered or not.
    const auto requests = [&] {
        // Counts a request whether the board took it or dropped it while booting; counting just
        // the accepted ones would hide repeated asking.
        const QByteArrayList lines = fileContents(log).split('\n');
        return std::count_if(lines.cbegin(), lines.cend(), [](const QByteArray &line) {
            return line.endsWith(" RX TSM") || line.endsWith(" ignored while booting");
        });
    };
    qsizetype before = 0;
    // -1 means that there is no earlier run to compare with, so the first run is checked against
    // the fixed limit alone.
    qsizetype askedBefore = -1;
    for (int run = 1; run <= 5; ++run) {
        const CliResult result = runCli(withPort({QStringLiteral("read")}));
        QVERIFY2(result.exitCode == 0, result.err.constData());
        // The log keeps growing, so a run's share is the new total less the old one: totals of 2
        // and then 4 give 2 requests for each run.
        const qsizetype asked = requests() - before;
        before += asked;
        // Two requests are enough: one lost while the board boots and one that is answered.
        QVERIFY2(asked <= 2,
                 qPrintable(QStringLiteral("run %1 asked %2 times").arg(run).arg(asked)));
        if (askedBefore >= 0)
            QVERIFY2(asked <= askedBefore + 1,
                     qPrintable(QStringLiteral("run %1 asked %2 times, the one before %3")
                                    .arg(run)
                                    .arg(asked)
                                    .arg(askedBefore)));
        askedBefore = asked;
    }
}

// The report arrives in small pieces with pauses between them. A reader that took a pause for the
// end would see too few values, so the whole line has to be collected first.
void CliSafetyTest::slowPiecesAreGathered()
{
    startSimulator({QStringLiteral("--piece"), QStringLiteral("8"), QStringLiteral("--gap"),
                    QStringLiteral("60")});
    const CliResult result = runCli(withPort({QStringLiteral("read")}));
    QVERIFY2(result.exitCode == 0, result.err.constData());
    // The spaces are part of the check: it pins the table's columns as well as the displayed value
    // 0.31 and the stored 310.
    QVERIFY(result.out.contains("gyroRollKi             0.31      310"));
}

// diff has three results that scripts can tell apart: 0 for no difference, 1 for a difference and
// 2 when no comparison was possible. The last call uses the very file that gave 0 before, so the
// silent controller alone causes the 2.
void CliSafetyTest::diffExitCodes()
{
    QCOMPARE(runCli(withPort({QStringLiteral("save"), path("same.json")})).exitCode, 0);
    QCOMPARE(runCli(withPort({QStringLiteral("diff"), path("same.json")})).exitCode, 0);
    QVERIFY(writeFile(path("other.json"), TestData::handWrittenProfile()));
    QCOMPARE(runCli(withPort({QStringLiteral("diff"), path("other.json")})).exitCode, 1);
    QCOMPARE(runCli(withPort({QStringLiteral("diff"), path("missing.json")})).exitCode, 2);
    startSimulator({QStringLiteral("--silent")});
    QCOMPARE(runCli(withPort({QStringLiteral("--timeout"), QStringLiteral("1"),
                              QStringLiteral("diff"), path("same.json")}))
                 .exitCode,
             2);
}

void CliSafetyTest::unexpectedArgumentsAreUsageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("read extra") << QStringList{QStringLiteral("read"), QStringLiteral("extra")};
    QTest::newRow("write extra") << QStringList{QStringLiteral("write"), QStringLiteral("x")};
    QTest::newRow("calibrate extra")
        << QStringList{QStringLiteral("calibrate"), QStringLiteral("now")};
    QTest::newRow("save two files")
        << QStringList{QStringLiteral("save"), QStringLiteral("a"), QStringLiteral("b")};
}

void CliSafetyTest::unexpectedArgumentsAreUsageErrors()
{
    QFETCH(QStringList, arguments);
    const CliResult result = runCli(withPort(arguments));
    QCOMPARE(result.exitCode, 2);
    // An empty log shows that the mistake was found before anything was sent. For "calibrate now"
    // this matters most, as the command would otherwise act on the gimbal.
    QCOMPARE(receivedLines(log), QByteArrayList());
}

void CliSafetyTest::unknownNameListsTheNames()
{
    const CliResult result = runCli(withPort({QStringLiteral("set"), QStringLiteral("rollP=3")}));
    QCOMPARE(result.exitCode, 2);
    QVERIFY(result.err.contains("gyroRollKp"));
    QVERIFY(result.err.contains("accTimeConstant"));
}

void CliSafetyTest::busyPortNamesItsHolder()
{
    // A silent controller keeps the first program waiting for its answer, and with it the port in
    // use.
    startSimulator({QStringLiteral("--silent")});
    QProcess holder;
    // Its 30 seconds are longer than the 10 allowed below for the first request to show up, so it
    // does not give up too early.
    holder.start(
        QStringLiteral(GIMBAL_CLI_PATH),
        withPort({QStringLiteral("--timeout"), QStringLiteral("30"), QStringLiteral("read")}));
    QVERIFY(holder.waitForStarted());
    // It holds the port once it has sent its first request.
    QTRY_VERIFY_WITH_TIMEOUT(receivedLines(log).contains("TSM"), 10000);
    const CliResult result = runCli(withPort({QStringLiteral("read")}));
    holder.kill();
    holder.waitForFinished();
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains(
                 QStringLiteral("gimbal-cli (pid %1)").arg(holder.processId()).toUtf8()) ||
                 result.err.contains("in use by another program"),
             result.err.constData());
    // The bare locking error does not tell the user that another program is the cause.
    QVERIFY(!result.err.contains("Permission error while locking"));
}

void CliSafetyTest::permissionProblemsSayWhy_data()
{
    QTest::addColumn<QString>("group");
    // The modes are octal and travel as int, because mode_t is not a column type here; the chmod
    // call converts them back.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("advice");
    QTest::newRow("group may use it")
        << QStringLiteral("dialout") << 0660 << QByteArray("sudo usermod -aG dialout $USER");
    // The group bits would allow access, but joining the group root is no advice to give.
    QTest::newRow("group root") << QStringLiteral("root") << 0660
                                << QByteArray("joining a group will not help");
    // With mode 0600 the group has no rights at all, so becoming a member would change nothing.
    QTest::newRow("no group bits")
        << QStringLiteral("dialout") << 0600 << QByteArray("joining a group will not help");
}

void CliSafetyTest::permissionProblemsSayWhy()
{
    QFETCH(QString, group);
    QFETCH(int, mode);
    QFETCH(QByteArray, advice);
    if (::geteuid() != 0)
        QSKIP("runs the program as another user, which needs root");
    // Dropping the extra groups matters as much as changing the user: a group kept from root could
    // still open the device and the refusal would not happen.
    const QStringList asNobody = {QStringLiteral("setpriv"), QStringLiteral("--reuid=nobody"),
                                  QStringLiteral("--regid=nogroup"),
                                  QStringLiteral("--clear-groups")};
    CliOptions options;
    options.wrapper = asNobody;
    // A trial run with --version tells a program that nobody cannot start from one that is refused
    // the port.
    if (runCli({QStringLiteral("--version")}, options).exitCode != 0)
        QSKIP("the build is not readable by the user nobody here");
    const QString device = simulator->devicePath();
    QProcess chgrp;
    chgrp.start(QStringLiteral("chgrp"), {group, device});
    QVERIFY(chgrp.waitForFinished() && chgrp.exitCode() == 0);
    // Both modes used give nothing to other users, and nobody is neither the owner nor in the
    // group, so opening the device must fail.
    QCOMPARE(::chmod(QFile::encodeName(device).constData(), mode_t(mode)), 0);
    const CliResult result = runCli(withPort({QStringLiteral("read")}), options);
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains("permission denied"), result.err.constData());
    QVERIFY2(result.err.contains(advice), result.err.constData());
}

void CliSafetyTest::rtsIsHeldInactiveAndDtrLeftAlone()
{
    CliOptions options;
    // The preloaded library records the program's modem line requests in the file named by
    // MODEMLINES_LOG.
    options.environment.insert(QStringLiteral("LD_PRELOAD"),
                               QStringLiteral(MODEMLINES_RECORDER_PATH));
    options.environment.insert(QStringLiteral("MODEMLINES_LOG"), path("modemlines.log"));
    // AddressSanitizer stops a program at start when a preloaded library comes before its own
    // runtime, so that check is turned off. Builds without it ignore the variable.
    options.environment.insert(QStringLiteral("ASAN_OPTIONS"),
                               QStringLiteral("verify_asan_link_order=0:detect_leaks=0"));
    const CliResult result = runCli(withPort({QStringLiteral("read")}), options);
    QCOMPARE(result.exitCode, 0);
    const QByteArrayList requests = fileContents(path("modemlines.log")).split('\n');
    QVERIFY2(requests.contains("TIOCMBIC RTS"), fileContents(path("modemlines.log")).constData());
    // TIOCMBIC clears just the lines it is given, but TIOCMSET writes all of them at once and
    // would change DTR without naming it, so both forms are ruled out.
    for (const QByteArray &request : requests)
        QVERIFY2(!request.contains("DTR") && !request.startsWith("TIOCMSET"), request.constData());
}

void CliSafetyTest::incompleteTrafficLogFailsTheCommand()
{
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        QSKIP("this system has no /dev/full");
    // Each write to /dev/full fails as on a full disk. The values are still printed, but the exit
    // code must tell the user that the log is not complete.
    const CliResult result = runCli(withPort(
        {QStringLiteral("--log-traffic"), QStringLiteral("/dev/full"), QStringLiteral("read")}));
    QCOMPARE(result.exitCode, 1);
    QVERIFY(result.out.contains("gyroRollKi"));
    // The problem is reported once, not again for each line that could not be written.
    QCOMPARE(result.err.count("traffic log"), 1);
}

// Starts the tests without a GUI application, so they run on machines without a display. The moc
// output has to be included after it because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_GUILESS_MAIN(CliSafetyTest)
#include "tst_clisafety.moc"

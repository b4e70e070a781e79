// SPDX-License-Identifier: GPL-3.0-or-later
// gimbal-cli stopped half-way (Ctrl-C, SIGTERM, a closed terminal), a controller that answers
// late or never, and the small untruths around them: every case must leave the user told
// exactly what the controller, its flash and the folder now hold.
#include "clifixture.h"
#include "cliprocess.h"
#include "portdiagnosis.h"
#include "pseudoterminalpair.h"
#include "testdata.h"
#include "waits.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using TestData::fileContents;
using TestData::writeFile;

namespace {

// gimbal-cli as a running process, so that the test can signal it at the moment that matters.
class RunningCli
{
public:
    // Each environment entry is NAME=value and is split at its first '=' only, so the value may
    // contain more of them: "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0" sets
    // ASAN_OPTIONS to everything after the first sign. Entries are laid over the test's own
    // environment and replace variables of the same name.
    explicit RunningCli(const QStringList &arguments, const QStringList &environment = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString &entry : environment)
            env.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(GIMBAL_CLI_PATH), arguments);
        // signal() needs a process id, which exists only once the process has started.
        process.waitForStarted();
    }
    // A failed check returns from the test function at once, perhaps with the program still
    // running. Killing it and waiting here keeps it from holding the port or the folder into the
    // next case.
    ~RunningCli()
    {
        process.kill();
        process.waitForFinished();
    }

    // Call this only while the process runs: processId() is 0 otherwise, and kill() with 0 signals
    // the caller's whole process group.
    void signal(int number) { ::kill(pid_t(process.processId()), number); }
    // The exit code, or -1 when it did not end by itself within the time.
    int finish(int timeoutMs = 15000)
    {
        // A process that dies from the signal itself also counts as -1, so an exit code such as
        // 130 proves that the program caught the signal and ended by its own exit. On -1, err and
        // out stay as they were.
        if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit)
            return -1;
        err = process.readAllStandardError();
        out = process.readAllStandardOutput();
        return process.exitCode();
    }

    // Both outputs are filled by finish(), and only when it returns a real exit code.
    QByteArray err;
    QByteArray out;

private:
    QProcess process;
};

// Polls the simulator's log until it holds exactly this line, and returns false when the time runs
// out. The tests use it to send their signal at a known point of the exchange instead of after a
// guessed delay.
bool waitForLine(const QString &log, const QByteArray &line, int timeoutMs = 40000)
{
    return QTest::qWaitFor([&] { return receivedLines(log).contains(line); }, timeoutMs);
}

// What the flash holds at the start of each case. The protocol carries thousandths here, so 12000
// is a gain of 12, and the 15 that the tests set is distinct from it.
const QByteArray flashState = "gyroRollKp 12000\n";

} // namespace

// An interruption case starts the simulator with the delay or silence it needs, runs gimbal-cli
// beside it, waits for a certain line in the simulator's log and then sends the signal. After that
// it compares the message on stderr with the flash file, the folder and a fresh read from the
// controller.
class InterruptionsTest : public QObject, private CliFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void setWriteInterruptedAfterSending_data();
    void setWriteInterruptedAfterSending();
    void loadWriteInterruptedNamesTheBackup();
    void interruptedBeforeAnythingWasSent();
    void interruptedSaveLeavesNoTemporaryFile();
    void readAfterInterruptedRunIsNotStale_data();
    void readAfterInterruptedRunIsNotStale();
    void killedRunLeavesNoLockFile();
    void duplicateKeysAreRefused_data();
    void duplicateKeysAreRefused();
    void trafficLogFailuresNameTheFile_data();
    void trafficLogFailuresNameTheFile();
    void trafficLogOnATerminal();
    void refusedCommandLineMakesNoLog();
    void deviceThatIsNoTerminal_data();
    void deviceThatIsNoTerminal();

public:
    InterruptionsTest()
        : CliFixture({}, 40)
    {}

private:
    // Path of the file that stands for the controller's flash. The simulator gets it through
    // --state, and tests compare its contents with flashState after a run.
    QString state;

    // What the controller holds in working memory now, as `read` shows it.
    QByteArray workingRollP()
    {
        // A separate run asks the simulated controller, so the answer does not depend on what the
        // interrupted run believed. "gyroRollKp 15" gives "15"; when no such line comes, the error
        // text is returned, so that the failed comparison shows the reason.
        const CliResult read = runCli(withPort({QStringLiteral("read")}));
        for (const QByteArray &line : read.out.split('\n')) {
            if (line.startsWith("gyroRollKp "))
                return line.simplified().split(' ').value(1);
        }
        return read.err;
    }
    QStringList filesInFolder() const
    {
        // Hidden files are included so that a leftover temporary file with a leading dot is seen
        // too. Sorting by name lets a test compare with a fixed list.
        return QDir(dir->path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
};

void InterruptionsTest::init()
{
    QVERIFY(prepareCase());
    state = path("flash.txt");
    simulatorArguments = {QStringLiteral("--state"), state};
    // Written before a case starts its simulator, so that no case sees values saved by the one
    // before.
    writeFile(state, flashState);
}

void InterruptionsTest::cleanup()
{
    simulator.reset();
}

void InterruptionsTest::setWriteInterruptedAfterSending_data()
{
    QTest::addColumn<int>("signalNumber");
    // Each number also fixes the expected exit code, 128 plus the signal: 130 for SIGINT, 143 for
    // SIGTERM and 129 for SIGHUP.
    QTest::newRow("Ctrl-C") << SIGINT;
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("closed terminal") << SIGHUP;
}

void InterruptionsTest::setWriteInterruptedAfterSending()
{
    QFETCH(int, signalNumber);
    // Late reports keep the program waiting after it has sent the new value, which leaves time for
    // the signal to arrive before the flash write.
    startSimulator({QStringLiteral("--late-ms"), QStringLiteral("500")});
    RunningCli cli(withPort(
        {QStringLiteral("set"), QStringLiteral("gyroRollKp=15"), QStringLiteral("--write")}));
    // The value 15 from the command line goes out as 15000. Once this line is logged the
    // controller has received the change, so "no change was sent" would now be untrue.
    QVERIFY(waitForLine(log, "vmp gyroRollKp 15000"));
    cli.signal(signalNumber);
    QCOMPARE(cli.finish(), 128 + signalNumber);
    QVERIFY2(cli.err.contains("NOT written to flash: gyroRollKp=15."), cli.err.constData());
    QVERIFY(cli.err.contains("drops them at its next restart"));
    // One newline means one line of message: the interruption must not bring further errors from
    // the broken-off exchange with it.
    QCOMPARE(cli.err.count('\n'), 1);
    QVERIFY(!receivedLines(log).contains("VMW"));
    QCOMPARE(fileContents(state), flashState);
    // The new value is in working memory while the flash file still holds 12000, which is just
    // what the message told the user.
    QCOMPARE(workingRollP(), QByteArray("15"));
}

void InterruptionsTest::loadWriteInterruptedNamesTheBackup()
{
    startSimulator({QStringLiteral("--late-ms"), QStringLiteral("500")});
    const QString profile = path("tuned.json");
    writeFile(profile, TestData::handWrittenProfile());
    RunningCli cli(withPort({QStringLiteral("load"), profile, QStringLiteral("--write")}));
    // This value from the profile has reached the controller, so the run is past its backup and
    // has changes to report.
    QVERIFY(waitForLine(log, "vmp accTimeConstant 6"));
    cli.signal(SIGINT);
    QCOMPARE(cli.finish(), 130);
    QVERIFY2(cli.err.contains("NOT written to flash: the values of " + profile.toUtf8()),
             cli.err.constData());
    // The backup's name is the profile's name, ".before-" and an ending the test does not know, so
    // it is found by its fixed part. There must be exactly one, and the message must give its full
    // path.
    const QStringList backups = filesInFolder().filter(QStringLiteral("tuned.json.before-"));
    QCOMPARE(backups.size(), 1);
    QVERIFY(
        cli.err.contains("previous values are kept in " + dir->filePath(backups.first()).toUtf8()));
    QCOMPARE(fileContents(state), flashState);
}

void InterruptionsTest::interruptedBeforeAnythingWasSent()
{
    // A controller that never answers holds the program at its first request, before any value
    // goes out.
    startSimulator({QStringLiteral("--silent")});
    RunningCli cli(withPort(
        {QStringLiteral("set"), QStringLiteral("gyroRollKp=15"), QStringLiteral("--write")}));
    QVERIFY(waitForLine(log, "TSM"));
    cli.signal(SIGTERM);
    QCOMPARE(cli.finish(), 128 + SIGTERM);
    // The whole of stderr is compared, so that nothing else, such as a complaint about the missing
    // answer, may stand beside this sentence.
    QCOMPARE(cli.err, QByteArray("gimbal-cli: interrupted: no change was sent to the "
                                 "controller; it is unchanged\n"));
    for (const QByteArray &line : receivedLines(log))
        QVERIFY2(!line.startsWith("vmp"), line.constData());
}

void InterruptionsTest::interruptedSaveLeavesNoTemporaryFile()
{
    startSimulator({});
    const QString target = path("tuned.json");
    writeFile(target, "old contents\n");
    const QString marker = dir->filePath(QStringLiteral("syncing"));
    // The preloaded library stands between the program and the C library and gets the marker's
    // path. The sanitizer options matter in a build with AddressSanitizer, whose runtime refuses
    // to start when another library is loaded ahead of it unless the link order check is off.
    RunningCli cli(withPort({QStringLiteral("save"), target}),
                   {QStringLiteral("LD_PRELOAD=" SLOWDISK_PATH),
                    QStringLiteral("SLOWDISK_MARKER=") + marker,
                    QStringLiteral("ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0")});
    // The marker is the cue for the signal: the save is under way, but the target still has its
    // old contents, as the check below confirms.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 15000);
    cli.signal(SIGINT);
    QCOMPARE(cli.finish(), 130);
    QVERIFY2(cli.err.contains(target.toUtf8() + " was not written and is as it was"),
             cli.err.constData());
    QCOMPARE(fileContents(target), QByteArray("old contents\n"));
    // The marker lies in the folder that is listed next and would count as a leftover there.
    QFile::remove(marker);
    // The exact list catches a temporary file under whatever name, hidden or not.
    QCOMPARE(filesInFolder(), (QStringList{QStringLiteral("flash.txt"), QStringLiteral("sim.log"),
                                           QStringLiteral("tuned.json")}));
}

void InterruptionsTest::readAfterInterruptedRunIsNotStale_data()
{
    QTest::addColumn<QString>("lateMs");
    QTest::newRow("2 s late") << QStringLiteral("2000");
    // The killed run asked three times before the first report; the next run drains one owed
    // report, then the board is quiet for more than a retry time before the next.
    QTest::newRow("2.5 s late, three requests before the first report") << QStringLiteral("2500");
}

// A late answer to the killed run's request must not pass for the answer to this one.
void InterruptionsTest::readAfterInterruptedRunIsNotStale()
{
    QFETCH(QString, lateMs);
    startSimulator({QStringLiteral("--late-ms"), lateMs});
    {
        RunningCli cli(withPort(
            {QStringLiteral("set"), QStringLiteral("gyroRollKp=15"), QStringLiteral("--write")}));
        // By now the run has asked for a report and has sent 15000, and with answers this late
        // some reports are still on their way when it is interrupted.
        QVERIFY(waitForLine(log, "vmp gyroRollKp 15000"));
        cli.signal(SIGINT);
        QCOMPARE(cli.finish(), 130);
    }
    // A report requested before the change carries the old value, so only 15 shows that the new
    // run waited for its own answer.
    QCOMPARE(workingRollP(), QByteArray("15"));
}

// A killed process runs none of its own code; what it started with removes the port's lock
// file, which would keep every other user from the port.
void InterruptionsTest::killedRunLeavesNoLockFile()
{
    startSimulator({QStringLiteral("--silent")});
    // The leading slash lets the name be joined directly to each lock folder.
    const QString name = u'/' + PortDiagnosis::lockFileName(simulator->devicePath());
    // Looks through the folders afresh on every call, because the answer is expected to change
    // twice: none before the run, some during it, none after it.
    const auto lockFiles = [&name] {
        QStringList found;
        for (const QString &folder : PortDiagnosis::lockFolders()) {
            if (QFile::exists(folder + name))
                found.append(folder + name);
        }
        return found;
    };
    QVERIFY2(lockFiles().isEmpty(), qPrintable(lockFiles().join(u' ')));
    RunningCli cli(withPort({QStringLiteral("read")}));
    QVERIFY(waitForLine(log, "TSM"));
    // Without a lock during the run, finding none at the end would prove nothing.
    QVERIFY(!lockFiles().isEmpty());
    cli.signal(SIGKILL);
    // The result is ignored because a killed process gives -1; the call is there to wait for its
    // end.
    cli.finish();
    // Another process removes the file some time after the kill, so the test polls for up to 10 s
    // instead of looking once.
    QTRY_VERIFY2_WITH_TIMEOUT(lockFiles().isEmpty(), qPrintable(lockFiles().join(u' ')), 10000);
}

void InterruptionsTest::duplicateKeysAreRefused_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QByteArray>("key");
    const QByteArray profile = TestData::handWrittenProfile();
    QByteArray parameterTwice = profile;
    parameterTwice.replace("\"gyroPitchKi\": 295,", "\"gyroPitchKi\": 295, \"gyroPitchKi\": 300,");
    QTest::newRow("parameter") << parameterTwice << QByteArray("gyroPitchKi");
    QByteArray escapedTwice = profile;
    escapedTwice.replace("\"gyroPitchKi\": 295,",
                         "\"gyroPitchKi\": 295, \"gyro\\u0050itchKi\": 300,");
    QTest::newRow("same key, escaped") << escapedTwice << QByteArray("gyroPitchKi");
    QByteArray sourceTwice = profile;
    // Adds the key twice, so the row holds whether or not the profile has a source of its own. The
    // "parameters" row adds one and relies on the profile for the other.
    sourceTwice.replace("{\"format\"",
                        "{\"source\": \"controller\", \"source\": \"controller\", \"format\"");
    QTest::newRow("source") << sourceTwice << QByteArray("source");
    QByteArray parametersTwice = profile;
    parametersTwice.replace("{\"format\"", "{\"parameters\": {}, \"format\"");
    QTest::newRow("parameters") << parametersTwice << QByteArray("parameters");
}

void InterruptionsTest::duplicateKeysAreRefused()
{
    QFETCH(QByteArray, json);
    QFETCH(QByteArray, key);
    // replace() does nothing when its pattern is absent, so a change in the sample profile's
    // wording could leave a row without its duplicate. This check makes such a row fail here.
    QVERIFY(json != TestData::handWrittenProfile());
    startSimulator({});
    const QString profile = path("twice.json");
    writeFile(profile, json);
    const CliResult result = runCli(withPort({QStringLiteral("load"), profile}));
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.err.contains("the key '" + key + "' appears twice"), result.err.constData());
    // The file is refused before the controller receives a single line.
    QVERIFY(receivedLines(log).isEmpty());
}

void InterruptionsTest::trafficLogFailuresNameTheFile_data()
{
    QTest::addColumn<QString>("logFile");
    QTest::addColumn<QByteArray>("reason");
    // /dev/full can be opened but refuses every write, while the missing folder already fails at
    // the open. Both moments must give a message with the file's name and the system's reason.
    QTest::newRow("full device") << QStringLiteral("/dev/full") << QByteArray("No space left");
    QTest::newRow("missing folder")
        << QStringLiteral("no/such/folder/traffic.log") << QByteArray("No such file");
}

void InterruptionsTest::trafficLogFailuresNameTheFile()
{
    QFETCH(QString, logFile);
    QFETCH(QByteArray, reason);
    startSimulator({});
    const CliResult result =
        runCli(withPort({QStringLiteral("--log-traffic"), logFile, QStringLiteral("read")}));
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains("traffic log " + logFile.toUtf8()), result.err.constData());
    QVERIFY(result.err.contains(reason));
}

void InterruptionsTest::trafficLogOnATerminal()
{
    startSimulator({});
    PseudoTerminalPair terminal;
    QVERIFY(terminal.isValid());
    const CliResult result = runCli(
        withPort({QStringLiteral("--log-traffic"), terminal.devicePath(), QStringLiteral("read")}));
    QCOMPARE(result.exitCode, 0);
    QVERIFY(result.err.isEmpty());
    // What the program logged to the terminal is read back from the pair's other end. A terminal
    // must work as a log just as a file does, without a warning on stderr.
    QVERIFY(terminal.readAvailable().contains("TX \"VMR"));
}

void InterruptionsTest::refusedCommandLineMakesNoLog()
{
    startSimulator({});
    const QString logFile = path("traffic.log");
    const CliResult result =
        runCli(withPort({QStringLiteral("--log-traffic"), logFile, QStringLiteral("set"),
                         QStringLiteral("noSuchParameter=1")}));
    QCOMPARE(result.exitCode, 2);
    // The arguments have to be checked before the log is opened, or a mistyped parameter would
    // leave an empty file behind.
    QVERIFY(!QFile::exists(logFile));
}

void InterruptionsTest::deviceThatIsNoTerminal_data()
{
    QTest::addColumn<QString>("device");
    QTest::newRow("null device") << QStringLiteral("/dev/null");
    // The empty string stands for a file that the test creates itself: data functions run before
    // init(), when the case has no folder yet.
    QTest::newRow("regular file") << QString();
}

void InterruptionsTest::deviceThatIsNoTerminal()
{
    QFETCH(QString, device);
    if (device.isEmpty()) {
        device = path("plain-file");
        writeFile(device, "not a port\n");
    }
    const CliResult result = runCli({QStringLiteral("--port"), device, QStringLiteral("read")});
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains(device.toUtf8() + " is not a serial port"),
             result.err.constData());
    // A path of the wrong kind must not be reported as a port that another program holds, since
    // closing programs would not help the user.
    QVERIFY(!result.err.contains("in use"));
}

QTEST_MAIN(InterruptionsTest)
#include "tst_interruptions.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
#include "clifixture.h"
#include "cliprocess.h"
#include "testdata.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cctype>

namespace {

using TestData::fileContents;

using Result = CliResult;

// Lines the simulator received, without their timestamps.

} // namespace

// Runs the gimbal-cli program against a simulated controller and judges it from outside: by its
// exit code, its two output streams, the files it leaves and the lines the simulator logged as
// received. init() starts a simulator before every case, and a case that needs another kind of
// controller puts its own into the shared simulator member before it runs the tool. Commands run
// one after another against the same simulator see each other's effects, which the save, set and
// diff cases build on. Exit codes carry much of the meaning: 2 is a refused command line or
// profile, 1 is trouble on the way, and diff has its own scheme.
class CliTest : public QObject, private CliFixture
{
    Q_OBJECT

private slots:
    void init();
    void readPrintsWindowAndWireValues();
    void readAsJsonIsAProfile();
    void readRetriesUntilControllerAnswers();
    void unansweredRequestsMakeTheNextReadWaitThemOut();
    void failures_data();
    void failures();
    void diffEndsTroubleWithTwo_data();
    void diffEndsTroubleWithTwo();
    void numbersBeyondTheirMaximumAreRefused_data();
    void numbersBeyondTheirMaximumAreRefused();
    void setSendsExactLines();
    void badAssignmentSendsNothing_data();
    void badAssignmentSendsNothing();
    void badProfileSendsNothing_data();
    void badProfileSendsNothing();
    void loadVerifyThenDiffShowsNothing();
    void diffShowsChangedParameter();
    void writeVerifyAndCalibrate();
    void trafficLogHoldsExactlyWhatWasSent();
    void writtenParametersSurviveControllerRestart();
    void readExplainsEachValue();
    void helpExplainsAParameter_data();
    void helpExplainsAParameter();
    void portsAsJson();

public:
    CliTest()
        : CliFixture({QStringLiteral("--ack-delay"), QStringLiteral("50")})
    {}
};

void CliTest::init()
{
    // Qt Test calls init() before each data row as well as each plain case, and skips the case
    // when a check fails here.
    QVERIFY(prepareCase());
    startSimulator();
}

void CliTest::readPrintsWindowAndWireValues()
{
    const Result result = runCli(withPort({QStringLiteral("read")}));
    QCOMPARE(result.exitCode, 0);
    // One value in two units: 0.31 as the window shows it, 310 as it goes over the line, a factor
    // of 1000. The offset below has a factor of 100, so -300 reads as -3. The column padding is
    // part of what is compared.
    QVERIFY(result.out.contains("gyroRollKi             0.31      310"));
    QVERIFY(result.out.contains("angleOffsetRoll          -3     -300"));
    // One line more than the 15 parameters.
    QCOMPARE(result.out.count('\n'), 16);
}

void CliTest::readExplainsEachValue()
{
    const Result result = runCli(withPort({QStringLiteral("read"), QStringLiteral("--explain")}));
    QCOMPARE(result.exitCode, 0);
    QVERIFY(result.out.contains("gyroRollKi             0.31      310"));
    // Each parameter's help follows the table, in English.
    QCOMPARE(result.out.count("\n    Sent to the controller as "), 15);
    QVERIFY(result.out.contains("\ngyroRollKi (Roll I)\n    Corrects a roll error"));
    // The two escaped bytes are the multiplication sign in UTF-8.
    QVERIFY(
        result.out.contains("Sent to the controller as angleOffsetRoll = the value \xc3\x97 100."));
}

// The text in shown is a fragment, searched for in standard output when the exit code is 0 and in
// standard error otherwise.
void CliTest::helpExplainsAParameter_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("shown");
    QTest::newRow("a gain") << QStringList{QStringLiteral("help"), QStringLiteral("gyroPitchKp")}
                            << 0
                            << QByteArray(
                                   "gyroPitchKp (Pitch P)\n    How strongly the pitch motor");
    QTest::newRow("motor power")
        << QStringList{QStringLiteral("help"), QStringLiteral("maxPWMmotorRoll")} << 0
        << QByteArray("Range 0 to 255, in steps of 1; 255 is full power.\n"
                      "    Sent to the controller as maxPWMmotorRoll = the value.\n"
                      "    Tuning: use the least power");
    QTest::newRow("every parameter") << QStringList{QStringLiteral("help")} << 0
                                     << QByteArray("\naccTimeConstant (Gyroscope weight)\n");
    // The list of known names is cut off after its first entry, so adding a parameter later in the
    // list does not break the row.
    QTest::newRow("an unknown name lists the known ones")
        << QStringList{QStringLiteral("help"), QStringLiteral("gyroYawKp")} << 2
        << QByteArray("unknown parameter 'gyroYawKp'; one of: gyroPitchKp, ");
}

void CliTest::helpExplainsAParameter()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, shown);
    // No port is needed, and none is opened.
    const Result result = runCli(arguments);
    QCOMPARE(result.exitCode, exitCode);
    // On failure both streams are printed, so a text that went to the wrong one is easy to spot.
    QVERIFY2((exitCode == 0 ? result.out : result.err).contains(shown),
             (result.out + result.err).constData());
}

void CliTest::portsAsJson()
{
    const Result result = runCli({QStringLiteral("ports"), QStringLiteral("--json")});
    QCOMPARE(result.exitCode, 0);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(result.out, &error);
    QVERIFY2(document.isArray(), qPrintable(error.errorString()));
    // The ports depend on the machine running the test. An empty array is accepted, and what is
    // checked is the shape of each entry, not its values.
    for (const QJsonValue &port : document.array()) {
        const QJsonObject object = port.toObject();
        // The keys have to be present even when there is nothing to tell, so a script can rely on
        // them.
        for (const char *key : {"name", "device", "description", "manufacturer", "usbIds",
                                "serialNumber", "summary", "mayOpen", "accessProblem", "heldBy"})
            QVERIFY2(object.contains(QLatin1StringView(key)), key);
        QVERIFY(object.value(QStringLiteral("summary"))
                    .toString()
                    .startsWith(object.value(QStringLiteral("name")).toString()));
    }
}

void CliTest::readAsJsonIsAProfile()
{
    const Result result = runCli(withPort({QStringLiteral("read"), QStringLiteral("--json")}));
    QCOMPARE(result.exitCode, 0);
    const QJsonObject root = QJsonDocument::fromJson(result.out).object();
    QCOMPARE(root.value(QStringLiteral("format")).toString(),
             QStringLiteral("gimbal-config-profile"));
    // A report carries 16 numbers, but the last is its marker and not a parameter, which leaves 15
    // for the profile.
    QCOMPARE(root.value(QStringLiteral("parameters")).toObject().size(), 15);
    // Profiles hold the values as sent over the line, so this is 20000 and not the 20 a user would
    // type for set.
    QCOMPARE(root.value(QStringLiteral("parameters"))[QStringLiteral("gyroPitchKp")].toInt(),
             20000);
}

void CliTest::readRetriesUntilControllerAnswers()
{
    // The new simulator is started before the assignment ends the one from init(). The command
    // below is built after the swap, because the device path belongs to the simulator now in
    // place.
    simulator = std::make_unique<SimulatorProcess>(QStringList{
        QStringLiteral("--log"), log, QStringLiteral("--ignore-reads"), QStringLiteral("2")});
    const Result result = runCli(withPort({QStringLiteral("read")}));
    QCOMPARE(result.exitCode, 0);
    // Two ignored, the third answered and taken.
    QCOMPARE(receivedLines(log).count("TSM"), 3);
}

void CliTest::unansweredRequestsMakeTheNextReadWaitThemOut()
{
    simulator = std::make_unique<SimulatorProcess>(QStringList{
        QStringLiteral("--log"), log, QStringLiteral("--ignore-reads"), QStringLiteral("2")});
    CliOptions options;
    // The tool keeps notes between runs in this folder. A folder of its own lets the case count
    // them without meeting notes from other programs or runs, and the same options go to all three
    // reads so that they share it.
    const QString runtime = path("runtime");
    QVERIFY(QDir().mkdir(runtime));
    // mkdir() leaves the mode to the umask. A runtime folder is expected to be open to its owner
    // alone, so the mode is set explicitly.
    QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    options.environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    // Lists the folder afresh at each call, hidden files included, since the notes change with
    // every run.
    const auto notes = [&] { return QDir(runtime).entryList(QDir::Files | QDir::Hidden); };
    // Requests a run still waits for are plain times; those written off by a guess are named so
    // (their answers may still come, and values are merged against them).
    const auto waitedFor = [&] {
        QByteArrayList owed;
        for (const QString &note : notes())
            for (const QByteArray &line :
                 TestData::fileContents(QDir(runtime).filePath(note)).split('\n'))
                if (!line.isEmpty() && std::isdigit(uchar(line.front())))
                    owed.append(line);
        return owed;
    };

    // Two requests went unanswered: the controller may still owe their answers.
    QCOMPARE(runCli(withPort({QStringLiteral("read")}), options).exitCode, 0);
    // One note file for the one port used.
    QCOMPARE(notes().size(), 1);
    // The board answered the newest at once: once those requests are older than a prompt
    // answer, the next read takes its first report (it would have answered them by then);
    // sooner, it asks once more after the line has been quiet. Then nothing is owed.
    const Result careful = runCli(withPort({QStringLiteral("read")}), options);
    QCOMPARE(careful.exitCode, 0);
    const qsizetype asked = receivedLines(log).count("TSM");
    // Three requests come from the first run, two ignored and one answered. The careful read adds
    // one or two depending on how much time went by between the runs, so both totals are right.
    QVERIFY2(asked == 3 + 1 || asked == 3 + 2, qPrintable(QString::number(asked)));
    QVERIFY(waitedFor().isEmpty());
    // Nothing owed: the first report is taken.
    QCOMPARE(runCli(withPort({QStringLiteral("read")}), options).exitCode, 0);
    // Exactly one more than before: 4 becomes 5, or 5 becomes 6.
    QCOMPARE(receivedLines(log).count("TSM"), asked + 1);
    QVERIFY(waitedFor().isEmpty());
}

// Rows with silentController set leave out the port and the timeout, because the device path is
// not known until the simulator runs. failures() puts both in front.
void CliTest::failures_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("silentController");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("no command") << QStringList{} << false << 2;
    QTest::newRow("unknown command") << QStringList{QStringLiteral("frob")} << false << 2;
    QTest::newRow("no port") << QStringList{QStringLiteral("read")} << false << 2;
    // The port name x is never the complaint here: a port that cannot be opened would end with 1,
    // so the 2 shows that the timeout was refused first.
    QTest::newRow("bad timeout") << QStringList{QStringLiteral("--port"), QStringLiteral("x"),
                                                QStringLiteral("--timeout"), QStringLiteral("0"),
                                                QStringLiteral("read")}
                                 << false << 2;
    // Beyond the maximum, a wait overflowed: find gave up at once, with Qt's warning.
    QTest::newRow("timeout beyond its maximum, find")
        << QStringList{QStringLiteral("--timeout"), QStringLiteral("2147484"),
                       QStringLiteral("find")}
        << false << 2;
    QTest::newRow("timeout far beyond its maximum, find")
        << QStringList{QStringLiteral("--timeout"), QStringLiteral("3000000"),
                       QStringLiteral("find")}
        << false << 2;
    QTest::newRow("timeout one beyond its maximum")
        << QStringList{QStringLiteral("--port"), QStringLiteral("x"), QStringLiteral("--timeout"),
                       QStringLiteral("3601"), QStringLiteral("read")}
        << false << 2;
    // Together with the row above this pins the limit. 3601 is refused with 2, while 3600 passes
    // the check and the run gets as far as the missing port, which gives 1.
    QTest::newRow("timeout at its maximum")
        << QStringList{QStringLiteral("--port"), QStringLiteral("/dev/no-such-port"),
                       QStringLiteral("--timeout"), QStringLiteral("3600"), QStringLiteral("read")}
        << false << 1;
    QTest::newRow("port cannot open")
        << QStringList{QStringLiteral("--port"), QStringLiteral("/dev/no-such-port"),
                       QStringLiteral("read")}
        << false << 1;
    // The port opens but no answer comes, so the run ends through its timeout.
    QTest::newRow("silent controller, read") << QStringList{QStringLiteral("read")} << true << 1;
    QTest::newRow("silent controller, calibrate")
        << QStringList{QStringLiteral("calibrate")} << true << 1;
    QTest::newRow("silent controller, save")
        << QStringList{QStringLiteral("save"), QStringLiteral("never.json")} << true << 1;
}

void CliTest::failures()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, silentController);
    QFETCH(int, exitCode);
    if (silentController) {
        simulator = std::make_unique<SimulatorProcess>(QStringList{QStringLiteral("--silent")});
        // The added options go before the command. Two seconds keep the silent rows short.
        arguments = QStringList{QStringLiteral("--port"), simulator->devicePath(),
                                QStringLiteral("--timeout"), QStringLiteral("2")} +
                    arguments;
    }
    const Result result = runCli(arguments);
    QCOMPARE(result.exitCode, exitCode);
    // One newline means one message. A warning from Qt or a second complaint would add a line and
    // fail the row.
    QCOMPARE(result.err.count('\n'), 1);
    QVERIFY(result.err.startsWith("gimbal-cli: "));
    // A save that got no answer must not leave a file that looks like a profile.
    QVERIFY(!QFile::exists(QStringLiteral("never.json")));
}

// The rows come in pairs: the same trouble met once by read, ending with 1, and once by diff,
// ending with 2.
void CliTest::diffEndsTroubleWithTwo_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("silentController");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("read, port cannot open")
        << QStringList{QStringLiteral("--port"), QStringLiteral("/dev/no-such-port"),
                       QStringLiteral("read")}
        << false << 1;
    QTest::newRow("diff, port cannot open")
        << QStringList{QStringLiteral("--port"), QStringLiteral("/dev/no-such-port"),
                       QStringLiteral("diff")}
        << false << 2;
    QTest::newRow("read, silent controller") << QStringList{QStringLiteral("read")} << true << 1;
    QTest::newRow("diff, silent controller") << QStringList{QStringLiteral("diff")} << true << 2;
    // The folder does not exist, so the log file cannot be created whatever rights the user
    // running the test has.
    QTest::newRow("read, traffic log cannot be written")
        << QStringList{QStringLiteral("--log-traffic"), QStringLiteral("/no-such-folder/log"),
                       QStringLiteral("read")}
        << true << 1;
    QTest::newRow("diff, traffic log cannot be written")
        << QStringList{QStringLiteral("--log-traffic"), QStringLiteral("/no-such-folder/log"),
                       QStringLiteral("diff")}
        << true << 2;
}

// As diff(1): trouble of any kind ends diff with 2, where another command ends with 1.
void CliTest::diffEndsTroubleWithTwo()
{
    QFETCH(QStringList, options);
    QFETCH(bool, silentController);
    QFETCH(int, exitCode);
    if (silentController) {
        simulator = std::make_unique<SimulatorProcess>(QStringList{QStringLiteral("--silent")});
        options = QStringList{QStringLiteral("--port"), simulator->devicePath(),
                              QStringLiteral("--timeout"), QStringLiteral("1")} +
                  options;
    }
    // The profile is valid and readable, so the file itself cannot be the trouble that ends diff.
    QVERIFY(TestData::writeFile(path("tuned.json"), TestData::handWrittenProfile()));
    // The profile's path differs from case to case and cannot stand in the data table. The diff
    // rows end with the command and get it here; the read rows take no file.
    if (options.last() == QLatin1StringView("diff"))
        options.append(path("tuned.json"));
    const Result result = runCli(options);
    QCOMPARE(result.exitCode, exitCode);
    QCOMPARE(result.err.count('\n'), 1);
    QVERIFY(result.err.startsWith("gimbal-cli: "));
    // Nothing on standard output, so a script cannot take trouble for a list of differences.
    QVERIFY(result.out.isEmpty());
}

void CliTest::numbersBeyondTheirMaximumAreRefused_data()
{
    QTest::addColumn<bool>("simulator");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("message");
    const QByteArray timeout =
        "gimbal-cli: --timeout takes a whole number of seconds from 1 to 3600\n";
    // 2147484 seconds are 2147484000 milliseconds, just over the 2147483647 that a signed 32-bit
    // number can hold.
    QTest::newRow("gimbal-cli --timeout")
        << false
        << QStringList{QStringLiteral("--timeout"), QStringLiteral("2147484"),
                       QStringLiteral("find")}
        << timeout;
    // Here the number of seconds itself does not fit in 32 bits. The message has to be the same as
    // for any other value out of range.
    QTest::newRow("gimbal-cli --timeout, beyond 32 bits")
        << false
        << QStringList{QStringLiteral("--timeout"), QStringLiteral("99999999999"),
                       QStringLiteral("history")}
        << timeout;
    // Most values are just past the maximum; the gap row uses the largest signed 32-bit number and
    // the boot-ms row goes below zero. The maximum is repeated here because the expected message
    // quotes it.
    const struct
    {
        const char *option;
        const char *value;
        const char *maximum;
    } simulatorRows[] = {{"ack-delay", "600001", "600000"}, {"piece", "4097", "4096"},
                         {"gap", "2147483647", "600000"},   {"ignore-reads", "1001", "1000"},
                         {"late-ms", "3000000", "600000"},  {"boot-ms", "-1", "600000"}};
    for (const auto &row : simulatorRows)
        QTest::addRow("gimbal-sim --%s %s", row.option, row.value)
            << true
            << QStringList{QStringLiteral("--") + QLatin1StringView(row.option),
                           QLatin1StringView(row.value)}
            << "gimbal-sim: --" + QByteArray(row.option) + " takes a whole number from 0 to " +
                   QByteArray(row.maximum) + '\n';
}

// Each number a tool takes has a maximum its help states; beyond it the tool says so in one
// sentence and ends with 2, before any port is touched and without a word from Qt.
void CliTest::numbersBeyondTheirMaximumAreRefused()
{
    // This local bool hides the fixture's member of the same name: within this function simulator
    // says which program to start.
    QFETCH(bool, simulator);
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, message);
    QProcess tool;
    tool.start(simulator ? QStringLiteral(GIMBAL_SIM_PATH) : QStringLiteral(GIMBAL_CLI_PATH),
               arguments);
    // A tool that accepted the number could run on, so the wait has a deadline of 30 seconds.
    QVERIFY(tool.waitForFinished(30000));
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.exitCode(), 2);
    // The whole stream is compared, not searched, so any extra output fails the row.
    QCOMPARE(tool.readAllStandardError(), message);
    QCOMPARE(tool.readAllStandardOutput(), QByteArray());
}

void CliTest::setSendsExactLines()
{
    // The expected lines follow from the scales: 2.01 × 1000 is 2010, -12 × 100 is -1200 and 12 ×
    // 1000 is 12000. In binary floating point 2.01 × 1000 comes out just below 2010, so a
    // conversion that cut off the fraction instead of rounding would send 2009. The lines also
    // keep the order of the assignments.
    const Result result =
        runCli(withPort({QStringLiteral("set"), QStringLiteral("gyroRollKi=2.01"),
                         QStringLiteral("angleOffsetRoll=-12"), QStringLiteral("gyroPitchKp=12")}));
    QCOMPARE(result.exitCode, 0);
    // Nothing is owed on this port, so the first answer to one request is the base for the edit.
    QTRY_COMPARE(receivedLines(log),
                 (QByteArrayList{"VMR", "TSM", "vmp gyroRollKi 2010", "vmp angleOffsetRoll -1200",
                                 "vmp gyroPitchKp 12000"}));
}

// The complaint is a fragment the error message must contain: the offending name, the limit that
// was passed or the form that was expected.
void CliTest::badAssignmentSendsNothing_data()
{
    QTest::addColumn<QString>("assignment");
    QTest::addColumn<QByteArray>("complaint");
    QTest::newRow("unknown name") << QStringLiteral("gyroYawKp=3") << QByteArray("gyroYawKp");
    QTest::newRow("not a number") << QStringLiteral("gyroRollKp=abc") << QByteArray("whole number");
    // One above the limit; the row below goes one under the lower limit of -80.
    QTest::newRow("above range") << QStringLiteral("maxPWMmotorRoll=256") << QByteArray("255");
    QTest::newRow("below range") << QStringLiteral("angleOffsetPitch=-81") << QByteArray("-80");
    // Times 1000, as gyroRollKi is scaled, this would be a whole 291, so the refusal has to come
    // from the limit on decimals and not from the conversion.
    QTest::newRow("three decimals")
        << QStringLiteral("gyroPitchKi=0.291") << QByteArray("two decimals");
    QTest::newRow("decimal for integer")
        << QStringLiteral("accTimeConstant=1.5") << QByteArray("whole number");
    QTest::newRow("no equals sign")
        << QStringLiteral("accTimeConstant") << QByteArray("NAME=VALUE");
}

void CliTest::badAssignmentSendsNothing()
{
    QFETCH(QString, assignment);
    QFETCH(QByteArray, complaint);
    // The good assignment before the bad one must not go out either.
    const Result result =
        runCli(withPort({QStringLiteral("set"), QStringLiteral("accTimeConstant=3"), assignment}));
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.err.contains(complaint), result.err.constData());
    // Not even the VMR and TSM with which a good set begins: all assignments are checked before
    // anything is sent.
    QVERIFY(receivedLines(log).isEmpty());
}

// Each row but the one that is not JSON changes a single spot in a valid profile. replace() does
// nothing when its text is not found, so these pieces must match handWrittenProfile() to the
// letter, spaces included; otherwise the profile stays valid and the row fails.
void CliTest::badProfileSendsNothing_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QByteArray>("complaint");
    QByteArray missing = TestData::handWrittenProfile();
    // Renaming makes one name unknown and another missing at once. The complaint asked for ends in
    // X, so a message about the missing name alone does not satisfy the row.
    missing.replace("\"accTimeConstant\": 6", "\"accTimeConstantX\": 6");
    QTest::newRow("unknown parameter") << missing << QByteArray("accTimeConstantX");
    QByteArray withoutKey = TestData::handWrittenProfile();
    // The comma goes with the entry so that the rest is still valid JSON and the missing name is
    // the only fault.
    withoutKey.replace(", \"accTimeConstant\": 6", "");
    QTest::newRow("missing parameter") << withoutKey << QByteArray("accTimeConstant");
    QByteArray unknownTop = TestData::handWrittenProfile();
    unknownTop.replace("\"version\": 1", "\"version\": 1, \"colour\": \"red\"");
    QTest::newRow("unknown key") << unknownTop << QByteArray("colour");
    QByteArray outOfRange = TestData::handWrittenProfile();
    outOfRange.replace("\"maxPWMmotorRoll\": 101", "\"maxPWMmotorRoll\": 256");
    QTest::newRow("out of range") << outOfRange << QByteArray("maxPWMmotorRoll");
    QByteArray fraction = TestData::handWrittenProfile();
    // A profile holds whole numbers as sent over the line, so 305.5 has no meaning there.
    fraction.replace("\"gyroRollKi\": 305", "\"gyroRollKi\": 305.5");
    QTest::newRow("not whole") << fraction << QByteArray("gyroRollKi");
    QByteArray text = TestData::handWrittenProfile();
    text.replace("\"gyroRollKd\": 9000", "\"gyroRollKd\": \"9000\"");
    QTest::newRow("string value") << text << QByteArray("gyroRollKd");
    QTest::newRow("not JSON") << QByteArray("gyroRollKp=1") << QByteArray("JSON");
    QByteArray wrongVersion = TestData::handWrittenProfile();
    wrongVersion.replace("\"version\": 1", "\"version\": 2");
    QTest::newRow("other version") << wrongVersion << QByteArray("version 1");
}

void CliTest::badProfileSendsNothing()
{
    QFETCH(QByteArray, contents);
    QFETCH(QByteArray, complaint);
    QVERIFY(TestData::writeFile(path("bad.json"), contents));
    const Result result = runCli(withPort({QStringLiteral("load"), path("bad.json")}));
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.err.contains(complaint), result.err.constData());
    QVERIFY(receivedLines(log).isEmpty());
    // A refused profile must not leave a backup either, since nothing on the controller was about
    // to change.
    QCOMPARE(QDir(dir->path()).entryList({QStringLiteral("*.before-*")}), QStringList());
}

void CliTest::loadVerifyThenDiffShowsNothing()
{
    QVERIFY(TestData::writeFile(path("tuned.json"), TestData::handWrittenProfile()));
    const Result loaded =
        runCli(withPort({QStringLiteral("load"), path("tuned.json"), QStringLiteral("--write")}));
    QCOMPARE(loaded.exitCode, 0);
    QVERIFY(loaded.out.contains("loaded and verified"));
    // Written to flash after the values were sent, and confirmed by a read after that.
    const QByteArrayList lines = receivedLines(log);
    // lastIndexOf() gives -1 for a line that is absent, so this also fails when VMW was never
    // sent.
    QVERIFY(lines.lastIndexOf("VMW") > lines.lastIndexOf("vmp accTimeConstant 6"));
    QCOMPARE(lines.last(), QByteArray("TSM"));

    // The star stands for the part of the backup's name that differs from run to run.
    const QStringList backups =
        QDir(dir->path()).entryList({QStringLiteral("tuned.json.before-*.json")});
    QCOMPARE(backups.size(), 1);
    // The backup holds what the controller had before the load: 20000 is the simulator's default
    // gyroPitchKp.
    QVERIFY(fileContents(dir->filePath(backups.first())).contains("\"gyroPitchKp\": 20000"));

    // A separate run that reads the controller again, so the result rests on what the simulator
    // now holds and not on anything the load remembered.
    const Result diff = runCli(withPort({QStringLiteral("diff"), path("tuned.json")}));
    QCOMPARE(diff.exitCode, 0);
    QCOMPARE(diff.out, QByteArray("no differences\n"));
}

void CliTest::diffShowsChangedParameter()
{
    // The save has to come before the set: the file keeps the old 18000 while the controller moves
    // on to 5 × 1000 = 5000. The output then names the controller's value first.
    QCOMPARE(runCli(withPort({QStringLiteral("save"), path("saved.json")})).exitCode, 0);
    QCOMPARE(runCli(withPort({QStringLiteral("set"), QStringLiteral("gyroRollKp=5")})).exitCode, 0);
    const Result diff = runCli(withPort({QStringLiteral("diff"), path("saved.json")}));
    QCOMPARE(diff.exitCode, 1); // as diff(1): they differ
    QCOMPARE(diff.out, QByteArray("controller -> file\ngyroRollKp: 5000 -> 18000\n"));
}

void CliTest::writeVerifyAndCalibrate()
{
    const Result written = runCli(withPort({QStringLiteral("write"), QStringLiteral("--verify")}));
    QCOMPARE(written.exitCode, 0);
    const Result calibrated = runCli(withPort({QStringLiteral("calibrate")}));
    QCOMPARE(calibrated.exitCode, 0);
    QVERIFY(calibrated.out.contains("calibrated\n"));
    const QByteArrayList lines = receivedLines(log);
    // Both commands went to the same log, and calibrate ran last, so its three requests are the
    // final lines, in this order.
    QCOMPARE(lines.mid(lines.size() - 3), (QByteArrayList{"VMGC", "VMAC", "VMC"}));
    QVERIFY(lines.contains("VMW"));
}

void CliTest::trafficLogHoldsExactlyWhatWasSent()
{
    const QString traffic = path("traffic.log");
    const Result result =
        runCli(withPort({QStringLiteral("--log-traffic"), traffic, QStringLiteral("set"),
                         QStringLiteral("accTimeConstant=9"), QStringLiteral("gyroRollKi=0.5")}));
    QCOMPARE(result.exitCode, 0);
    QByteArrayList sent;
    for (const QByteArray &line : fileContents(traffic).split('\n')) {
        // The marker with its two spaces is four characters long, and skipping them leaves just
        // the quoted bytes. Received traffic and other lines are passed over.
        if (line.contains(" TX "))
            sent.append(line.mid(line.indexOf(" TX ") + 4));
    }
    // Each entry is one quoted record in which a newline is written as a backslash and an n, so
    // splitting the file at real newlines cannot cut a record in two. Both requests share one
    // record, as do both assignments, and the space before each newline is checked too.
    QCOMPARE(sent, (QByteArrayList{"\"VMR \\nTSM \\n\"",
                                   "\"vmp accTimeConstant 9 \\nvmp gyroRollKi 500 \\n\""}));
}

void CliTest::writtenParametersSurviveControllerRestart()
{
    const QString state = path("flash.txt");
    // Both simulators get the same state file, which stands for the controller's flash and is all
    // that passes from the first to the second.
    const QStringList withState = {QStringLiteral("--state"), state};
    simulator = std::make_unique<SimulatorProcess>(withState);
    QCOMPARE(runCli(withPort({QStringLiteral("set"), QStringLiteral("maxRCRoll=77")})).exitCode, 0);
    QCOMPARE(runCli(withPort({QStringLiteral("write")})).exitCode, 0);
    // The simulator is a process of its own, so the file is polled until the value shows up. Only
    // then is it stopped.
    QTRY_VERIFY(fileContents(state).contains("maxRCRoll 77\n"));
    QCOMPARE(simulator->stop(), 0);

    // This simulator was never sent a set, so 77 can reach the read below only through the state
    // file.
    simulator = std::make_unique<SimulatorProcess>(withState);
    const Result result = runCli(withPort({QStringLiteral("read")}));
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.out.contains("maxRCRoll                77       77"), result.out.constData());
}

// The test needs an event loop but no window, so it also runs without a display.
QTEST_GUILESS_MAIN(CliTest)
#include "tst_cli.moc"

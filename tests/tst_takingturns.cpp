// SPDX-License-Identifier: GPL-3.0-or-later
// The window and gimbal-cli taking turns on one late board: whatever one program left owed, the
// next one drains, whichever program it is and however the last one ended; what it knew of
// flash, the next one knows.
#include "cliprocess.h"
#include "flashmarks.h"
#include "simulatorprocess.h"
#include "testdata.h"
#include "windowharness.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

using namespace Protocol;
using namespace Qt::Literals::StringLiterals;
using TestData::fileContents;

namespace {

constexpr int RollP = 3;
// A board that answers one request at a time, 10 s each: the reports still owed, then the answer
// to a request made now.
constexpr int AnswerWaitMs = 90000;

enum class Turn
{
    CliSaveAfterWindow,
    WindowAfterExit,
    WindowAfterKilledCliRead,
    WindowAfterCliSet
};

// Lets the board's log say it took `line`.
bool boardReceived(const QString &log, const QByteArray &line)
{
    return QTest::qWaitFor([&] { return fileContents(log).contains("RX " + line); }, 10000);
}

// A window that has read the board and sent Roll P 25 in place of 18, two reports still owed.
std::unique_ptr<WindowHarness> windowThatEditedRollP(const QString &device, const QString &log)
{
    auto h = std::make_unique<WindowHarness>(device);
    if (const QString failure = h->tryConnect(); !failure.isEmpty()) {
        qWarning("%s", qPrintable(failure));
        return nullptr;
    }
    h->fireReadBack();
    if (!QTest::qWaitFor([&] { return h->window().areParametersLoaded(); }, AnswerWaitMs))
        return nullptr;
    h->spinBox("RollPspinBox")->setValue(25);
    if (!boardReceived(log, "vmp gyroRollKp 25000"))
        return nullptr;
    return h;
}

} // namespace

Q_DECLARE_METATYPE(Turn)

class TakingTurnsTest : public QObject
{
    Q_OBJECT

private slots:
    void nextProgramDrainsWhatTheLastLeftOwed_data();
    void nextProgramDrainsWhatTheLastLeftOwed();
};

void TakingTurnsTest::nextProgramDrainsWhatTheLastLeftOwed_data()
{
    QTest::addColumn<Turn>("turn");
    QTest::addColumn<QString>("lateMs");
    QTest::newRow("gimbal-cli save after a window with reports owed")
        << Turn::CliSaveAfterWindow << u"6500"_s;
    QTest::newRow("a new window after Exit with reports owed")
        << Turn::WindowAfterExit << u"10000"_s;
    QTest::newRow("a window after a killed gimbal-cli read")
        << Turn::WindowAfterKilledCliRead << u"6500"_s;
    QTest::newRow("a window after gimbal-cli set without a write")
        << Turn::WindowAfterCliSet << u"6500"_s;
}

void TakingTurnsTest::nextProgramDrainsWhatTheLastLeftOwed()
{
    QFETCH(Turn, turn);
    QFETCH(QString, lateMs);
    QTemporaryDir dir;
    const QString log = dir.filePath(u"sim.log"_s);
    SimulatorProcess simulator({u"--late-ms"_s, lateMs, u"--log"_s, log});
    QVERIFY(simulator.isRunning());
    const QString device = simulator.devicePath();

    if (turn == Turn::CliSaveAfterWindow) {
        std::unique_ptr<WindowHarness> first = windowThatEditedRollP(device, log);
        QVERIFY(first);
        first->clickDisconnect();
        const QString saved = dir.filePath(u"saved.json"_s);
        const CliResult result =
            runCli({u"save"_s, saved, u"--port"_s, device, u"--timeout"_s, u"40"_s});
        QVERIFY2(result.exitCode == 0, result.err.constData());
        QVERIFY2(fileContents(saved).contains("\"gyroRollKp\": 25000"),
                 fileContents(saved).constData());
        return;
    }

    if (turn == Turn::WindowAfterExit) {
        // Ended as Exit ends it, the close question answered: the window goes, reports owed.
        QVERIFY(windowThatEditedRollP(device, log));
    } else if (turn == Turn::WindowAfterCliSet) {
        const CliResult result =
            runCli({u"set"_s, u"gyroRollKp=25"_s, u"--port"_s, device, u"--timeout"_s, u"40"_s});
        QVERIFY2(result.exitCode == 0, result.err.constData());
    } else {
        QProcess read;
        read.start(QStringLiteral(GIMBAL_CLI_PATH),
                   {u"read"_s, u"--port"_s, device, u"--timeout"_s, u"30"_s});
        QVERIFY(QTest::qWaitFor([&] { return fileContents(log).count("RX TSM") >= 2; }, 10000));
        read.kill();
        QVERIFY(read.waitForFinished());
    }

    WindowHarness next(device);
    const QString failure = next.tryConnect();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QSpinBox *rollP = next.spinBox("RollPspinBox");
    if (turn == Turn::WindowAfterKilledCliRead) {
        // Before the first read.
        rollP->setValue(25);
        QVERIFY(boardReceived(log, "vmp gyroRollKp 25000"));
    }
    QList<int> shown;
    connect(rollP, &QSpinBox::valueChanged, this, [&shown](int value) { shown.append(value); });
    // The read ends with a report to one of its own requests, or one that may be older but
    // holds nothing sent since (what this window sent stays held over it).
    std::optional<Controller::JobEnd> readEnd;
    connect(&next.window().controller(), &Controller::jobEnded, this,
            [&readEnd](Controller::Job job, Controller::JobEnd end) {
                if (job == Controller::Job::Read && !readEnd)
                    readEnd = end;
            });
    next.fireReadBack();
    QTRY_VERIFY2_WITH_TIMEOUT(readEnd, fileContents(log).constData(), AnswerWaitMs);
    QCOMPARE(*readEnd, Controller::JobEnd::Answered);
    QVERIFY2(!shown.contains(18), qPrintable(u"Roll P went back to 18"_s));
    QCOMPARE(rollP->value(), 25);
    // Sent before this window's first report: what flash holds for it is not known. Sent by
    // the program before, without a write: flash holds 18, as that program knew.
    QVERIFY2(FlashMarks::isMarked(rollP), qPrintable(u"Roll P shown as in flash"_s));
    const Controller &controller = next.window().controller();
    // The question keeps each change on one line with no-break spaces.
    const QString question =
        controller.flash().closeQuestionText(controller.heldValues()).replace(QChar::Nbsp, u' ');
    QVERIFY2(question.contains(u"Roll P"_s), qPrintable(question));
    if (turn != Turn::WindowAfterKilledCliRead) {
        QVERIFY(controller.flash().isKnown(RollP));
        QCOMPARE((*controller.flash().flashValues())[RollP], 18000);
    }
}

QTEST_MAIN(TakingTurnsTest)
#include "tst_takingturns.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandlines.h"
#include "controller.h"
#include "conversation.h"
#include "historystore.h"
#include "manualclockworld.h"
#include "pseudoterminalpair.h"
#include "testdata.h"
#include "waits.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Protocol;
using TestData::readRequestBytes;
using State = Controller::State;
using Notice = Controller::Notice;

namespace {

// Drives a Controller as a front end would, with a pseudo-terminal in the board's place: a
// scenario calls the controller, reads the bytes that reach the board, writes replies back and
// checks state, held values, flash knowledge and signals. Most scenarios are free functions run as
// data rows by faultIsMended and operationsMeet. Reading from the board consumes the bytes, so a
// scenario has to take what was sent in the order it went out. The constants are positions that
// index both WireValues and parameterTable().
constexpr int PitchP = 0;
constexpr int RollP = 3;
constexpr int RollPower = 7;

// The window's conversation, without its 8 s wait after opening and with short retries.
SessionPolicy quickWindowPolicy()
{
    SessionPolicy policy = SessionPolicy::window();
    // No read may start by itself after opening. Scenarios such as
    // valueSentBeforeFirstReportIsNotKnownInFlash expect a value line as the first bytes on the
    // wire and call read() themselves later.
    policy.readBackDelayMs = -1;
    // Scenarios on the machine's clock sit through these retries in real time. The number of
    // requests in a read stays that of SessionPolicy::window(), which is why loops may count with
    // either policy.
    policy.retryMs = 300;
    return policy;
}

WireValues standardValues()
{
    // The scenarios count on this report holding 18000 at RollP: it is the flash value they
    // compare with after edits.
    return interpretReply(TestData::standardReport).wireValues();
}

WireValues valuesWith(const QList<QPair<int, qint32>> &changes)
{
    // Starts from the standard report, so a scenario names only what differs. If a position came
    // twice, the later pair would win.
    WireValues values = standardValues();
    for (const auto &[position, value] : changes)
        values[position] = value;
    return values;
}

QByteArray report(const WireValues &values)
{
    // The line ending matters to reconnectToGarbledBoard, which finds the marker by the text just
    // before "\r\n".
    return reportLine(values, "\r\n");
}

QByteArray valueLine(int position, qint32 wire)
{
    // The expected line is built by the protocol's own function, so the scenarios check which
    // value goes out and when, not how a line is spelled.
    return setParameterLine(parameterTable()[position], wire);
}

// A controller object driven as a front end drives it, with a pseudo-terminal as the board.
struct Bench
{
    enum Clock
    {
        MachineClock,
        // Time passes only as the test moves world.clock().
        TestsClock
    };

    // With MachineClock the controller keeps its own environment and the QTRY macros wait out real
    // time. With TestsClock, deadlines and retries come due only through world.clock().advance(),
    // which lets a scenario stop exactly at a deadline.
    explicit Bench(Clock clock = MachineClock)
        : board(std::make_unique<PseudoTerminalPair>())
        , controller(quickWindowPolicy())
    {
        // Set before any port is opened, so that a whole connection runs on one clock.
        if (clock == TestsClock)
            controller.setEnvironment(world);
        // The store works in the bench's own temporary folder, so a scenario starts without
        // entries from another one and can compare exact counts.
        controller.setHistory(new HistoryStore(historyFolder.path(), &controller));
        // The controller announces replies but leaves it to its front end to have them handled.
        // This connection plays that part; a scenario may also call handleReplies() itself, as
        // earlierConnectionsAnswerIsDrained does.
        QObject::connect(&controller, &Controller::repliesArrived, &controller,
                         &Controller::handleReplies);
    }

    // connectPort() returns a Failure that tests as false when all went well, hence the negation:
    // true here means connected.
    bool connectBoard() { return !controller.connectPort(board->devicePath()); }

    // Reads and answers with `values`; the controller then holds them.
    void readBack(const WireValues &values)
    {
        // The request is taken off the wire before the report is written, so the report answers
        // this read and later expectations start from an empty stream. A failed check returns from
        // this helper only; the calling scenario runs on with the test already marked as failed.
        controller.read();
        QCOMPARE(board->readAtLeast(readRequestBytes.size()), readRequestBytes);
        board->write(report(values));
        QTRY_VERIFY(!controller.isReadPending());
    }

    // Members are destroyed in reverse order, so the controller goes first, while the clock, the
    // board and the history folder it works with still exist. Moving controller up would turn that
    // round.
    QTemporaryDir historyFolder;
    std::unique_ptr<PseudoTerminalPair> board;
    ManualClockWorld world;
    Controller controller;
};

QList<Notice> noticeKinds(const QSignalSpy &notices)
{
    // Keeps the order in which the notices came and drops their text, which is the signal's second
    // argument.
    QList<Notice> kinds;
    for (const QList<QVariant> &arguments : notices)
        kinds.append(arguments.at(0).value<Notice>());
    return kinds;
}

void expectSent(Bench &bench, const QByteArray &expected)
{
    // The whole chunk read is compared, so surplus bytes that came along fail the check as well as
    // missing ones. The bytes are consumed: a second call expects what was sent after them.
    QCOMPARE(bench.board->readAtLeast(expected.size()), expected);
}

// --- The faults of the window that kept its state in loose flags ------------------------------

// Connect again to a board that now stays silent or answers garbage: the end is what a first
// connection shows.
void reconnectEndsAsAFirstConnection(const QByteArray &answer, State expected)
{
    // The first connection is brought to Ready with values on purpose: only then could something
    // left over from it change how the second one ends.
    Bench bench;
    QVERIFY(bench.connectBoard());
    bench.readBack(standardValues());
    QCOMPARE(bench.controller.state(), State::Ready);
    bench.controller.disconnectPort();
    QVERIFY(bench.connectBoard());
    // Ready must not be carried over; the new connection has had no report yet.
    QCOMPARE(bench.controller.state(), State::Connecting);
    bench.controller.read();
    // A silent or garbling board has to let each request of the read go by before the controller
    // gives up, so each is taken off the wire in turn. For the silent board the answer is empty
    // and the write sends nothing.
    for (int request = 0; request < SessionPolicy::window().requestsPerRead; ++request) {
        QCOMPARE(bench.board->readAtLeast(readRequestBytes.size()), readRequestBytes);
        bench.board->write(answer);
        // One good report ends the read. No further request would follow, and waiting for one
        // would fail.
        if (expected == State::Ready)
            break;
    }
    QTRY_COMPARE(bench.controller.state(), expected);
    // The values of the first connection must be gone after silence or garbage, not shown as if
    // this board had sent them.
    QCOMPARE(bench.controller.hasValues(), expected == State::Ready);
}

void reconnectToSilentBoard()
{
    reconnectEndsAsAFirstConnection(QByteArray(), State::NoAnswer);
}

void reconnectToGarbledBoard()
{
    // Whole reports, but with a marker no controller sends.
    QByteArray garbled = report(standardValues());
    // The line keeps its shape and length, and only the last number differs. Were the standard
    // report to end otherwise, the replacement would change nothing and the board would end up
    // Ready instead of Garbled.
    garbled.replace(" 100\r\n", " 101\r\n");
    reconnectEndsAsAFirstConnection(garbled, State::Garbled);
}

void reconnectToAnsweringBoard()
{
    reconnectEndsAsAFirstConnection(report(standardValues()), State::Ready);
}

// Read, then an edit before the report comes: the report does not undo the edit, and Write
// records the edited value as flash's.
void reportOlderThanAnEditKeepsTheEdit()
{
    Bench bench;
    QVERIFY(bench.connectBoard());
    bench.readBack(standardValues());
    QSignalSpy shown(&bench.controller, &Controller::valuesRead);
    // The order makes the case: the request leaves first, then the edit to 25000, then a report
    // that still says 18000.
    bench.controller.read();
    QCOMPARE(bench.board->readAtLeast(readRequestBytes.size()), readRequestBytes);
    bench.controller.setValue(RollP, 25000);
    expectSent(bench, valueLine(RollP, 25000));
    bench.board->write(report(standardValues()));
    QTRY_COMPARE(shown.size(), 1);
    // The signal carries the merged values, 25000 at RollP, and its second argument names RollP,
    // the one place where they differ from the report.
    QCOMPARE(shown.first().at(0).value<WireValues>()[RollP], 25000);
    QCOMPARE(shown.first().at(1).value<QList<int>>(), QList<int>{RollP});
    QCOMPARE(bench.controller.heldValues()[RollP], 25000);
    bench.controller.writeToFlash();
    // A write is followed at once by a read request. The report to that request is what settles
    // which values flash holds.
    expectSent(bench, QByteArray(WriteToFlashLine) + readRequestBytes);
    bench.board->write(report(valuesWith({{RollP, 25000}})));
    QTRY_VERIFY(!bench.controller.isRunning(Controller::Job::Write));
    QCOMPARE((*bench.controller.flash().flashValues())[RollP], 25000);
    QVERIFY(bench.controller.notInFlash().isEmpty());
}

// An Apply while an older request is owed: the report to that request ends nothing, and the
// apply ends with the report to its own request.
void reportOlderThanAnApplyDoesNotEndIt()
{
    Bench bench;
    QVERIFY(bench.connectBoard());
    bench.readBack(standardValues());
    QSignalSpy finished(&bench.controller, &Controller::applyFinished);
    // This request is the older one. It must be off the wire before the apply, or expectSent below
    // would find it in front of the value line.
    bench.controller.read();
    QCOMPARE(bench.board->readAtLeast(readRequestBytes.size()), readRequestBytes);
    // A change is position, old value, new value: Roll P from 18000 to 40000.
    bench.controller.apply({{RollP, 18000, 40000}});
    expectSent(bench, valueLine(RollP, 40000) + readRequestBytes);
    QSignalSpy shown(&bench.controller, &Controller::valuesRead);
    bench.board->write(report(standardValues()));
    QTRY_COMPARE(shown.size(), 1);
    // Two requests are owed, and this report belongs to the first. It is shown, yet the apply
    // stays open and the held 40000 is not pulled back to 18000.
    QVERIFY(finished.isEmpty());
    QCOMPARE(bench.controller.heldValues()[RollP], 40000);
    QCOMPARE(bench.controller.state(), State::Applying);
    bench.board->write(report(valuesWith({{RollP, 40000}})));
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished.first().at(0).value<WireValues>()[RollP], 40000);
    QCOMPARE(bench.controller.state(), State::Ready);
}

// A dialog opened on board A acts on no later connection.
void actsForAnEndedConnectionDoNothing()
{
    Bench bench;
    QVERIFY(bench.connectBoard());
    bench.readBack(standardValues());
    // Each act can name the connection it was meant for. The number is kept here as a dialog would
    // keep it while it is open.
    const int boardA = bench.controller.connection();
    bench.controller.disconnectPort();
    QVERIFY(!bench.controller.isCurrent(boardA));
    // A second pseudo-terminal is another device, so the old number now belongs to a board that is
    // gone.
    bench.board = std::make_unique<PseudoTerminalPair>();
    QVERIFY(bench.connectBoard());
    bench.readBack(standardValues());
    bench.controller.writeToFlash(boardA);
    bench.controller.apply({{RollP, 18000, 40000}}, boardA);
    // Neither act may reach the new board, so nothing at all should arrive within 200 ms.
    QCOMPARE(bench.board->readAtLeast(1, 200), QByteArray());
    // The same act with the current number goes through, which shows that the number alone held
    // the earlier ones back.
    bench.controller.writeToFlash(bench.controller.connection());
    expectSent(bench, QByteArray(WriteToFlashLine) + readRequestBytes);
}

// A value off a box's step goes exactly, and is not taken for one the controller refused.
void offStepValueIsSentExactly()
{
    Bench bench;
    QVERIFY(bench.connectBoard());
    bench.readBack(standardValues());
    QSignalSpy finished(&bench.controller, &Controller::applyFinished);
    // 12345 must reach the wire digit for digit. Were it rounded on the way out, the report would
    // differ from the request and look like a refusal.
    bench.controller.apply({{PitchP, 20000, 12345}});
    expectSent(bench, valueLine(PitchP, 12345) + readRequestBytes);
    bench.board->write(report(valuesWith({{PitchP, 12345}})));
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished.first().at(0).value<WireValues>()[PitchP], 12345);
}

// Revert puts back flash's values exactly, also those off the boxes' steps and ranges.
void revertRestoresFlashExactly()
{
    Bench bench;
    QVERIFY(bench.connectBoard());
    // The first report after connecting is taken as what flash holds, so 18500 and 300 become the
    // values to go back to.
    bench.readBack(valuesWith({{RollP, 18500}, {RollPower, 300}}));
    bench.controller.setValue(RollP, 20000);
    bench.controller.setValue(RollPower, 200);
    expectSent(bench, valueLine(RollP, 20000) + valueLine(RollPower, 200));
    QCOMPARE(bench.controller.notInFlash().size(), 2);
    QCOMPARE(bench.controller.revertToFlash(), QList<int>());
    // Revert sends the flash values themselves as value lines. It writes nothing to flash, since
    // flash already holds them.
    expectSent(bench, valueLine(RollP, 18500) + valueLine(RollPower, 300));
    QVERIFY(bench.controller.notInFlash().isEmpty());
    QCOMPARE(bench.controller.heldValues(), valuesWith({{RollP, 18500}, {RollPower, 300}}));
}

// Disconnect and Connect to the same board that did not restart: what was never written is
// still known as such.
void flashKnowledgeSurvivesReconnect()
{
    Bench bench;
    QVERIFY(bench.connectBoard());
    bench.readBack(standardValues());
    bench.controller.setValue(RollP, 33000);
    expectSent(bench, valueLine(RollP, 33000));
    bench.controller.disconnectPort();
    QVERIFY(bench.connectBoard());
    // The board reports 33000 because it kept the edit in its working values. Taking this report
    // as flash's would make the list below empty and hide that the edit was never written.
    bench.readBack(valuesWith({{RollP, 33000}}));
    const QList<Profiles::ValueChange> notInFlash = bench.controller.notInFlash();
    QCOMPARE(notInFlash.size(), 1);
    QCOMPARE(notInFlash.first().position, RollP);
    // The change runs from flash's value to the held one, 18000 to 33000.
    QCOMPARE(notInFlash.first().from, 18000);
    QCOMPARE(notInFlash.first().to, 33000);
}

// --- Operations meeting ----------------------------------------------------------------------

void writeWhileReadIsPending()
{
    Bench bench;
    QVERIFY(bench.connectBoard());
    bench.readBack(standardValues());
    bench.controller.read();
    QCOMPARE(bench.board->readAtLeast(readRequestBytes.size()), readRequestBytes);
    bench.controller.writeToFlash();
    expectSent(bench, QByteArray(WriteToFlashLine) + readRequestBytes);
    // The write neither replaces nor ends the read: both jobs run, and two reports are owed.
    QVERIFY(bench.controller.isReadPending());
    // The read's own report, then the write's.
    bench.board->write(report(standardValues()));
    // Reports are given out in the order of the requests, so the first ends the read and leaves
    // the write waiting.
    QTRY_VERIFY(!bench.controller.isRunning(Controller::Job::Read));
    QVERIFY(bench.controller.isRunning(Controller::Job::Write));
    bench.board->write(report(standardValues()));
    QTRY_VERIFY(!bench.controller.isRunning(Controller::Job::Write));
    QCOMPARE(bench.controller.state(), State::Ready);
}

void disconnectDuringApply()
{
    Bench bench;
    QVERIFY(bench.connectBoard());
    bench.readBack(standardValues());
    QSignalSpy interrupted(&bench.controller, &Controller::applyInterrupted);
    bench.controller.apply({{RollP, 18000, 40000}, {RollPower, 110, 120}});
    // The changes go out in the order given, followed by a single read request for the whole
    // apply.
    expectSent(bench, valueLine(RollP, 40000) + valueLine(RollPower, 120) + readRequestBytes);
    bench.controller.disconnectPort();
    QCOMPARE(bench.controller.state(), State::Disconnected);
    QCOMPARE(interrupted.size(), 1);
    // The signal names the positions whose outcome is unknown. The brackets round the list keep
    // the macro from splitting it at its comma.
    QCOMPARE(interrupted.first().at(0).value<QList<int>>(), (QList<int>{RollP, RollPower}));
}

void deviceLostDuringSave()
{
    Bench bench;
    QVERIFY(bench.connectBoard());
    bench.readBack(standardValues());
    QSignalSpy notices(&bench.controller, &Controller::notice);
    const QString fileName = bench.historyFolder.filePath(QStringLiteral("saved.json"));
    bench.controller.saveFreshReport(fileName);
    QCOMPARE(bench.controller.state(), State::Saving);
    // Waiting for the request makes sure that the save is under way when the device goes.
    QCOMPARE(bench.board->readAtLeast(readRequestBytes.size()), readRequestBytes);
    bench.board->closeControllerEnd();
    QTRY_COMPARE(bench.controller.state(), State::Disconnected);
    QList<Notice> kinds;
    for (const QList<QVariant> &arguments : notices)
        kinds.append(arguments.at(0).value<Notice>());
    // The save is refused before the loss is announced, so the user hears about both, and the
    // first notice gives the reason for the save.
    QCOMPARE(kinds, (QList<Notice>{Notice::SaveRefused, Notice::DeviceLost}));
    QVERIFY(notices.first().at(1).toString().contains(
        QStringLiteral("the connection ended before the controller answered")));
    // A save that got no report must not leave a file behind, not even an empty one.
    QVERIFY(!QFile::exists(fileName));
}

// --- A report answers the oldest request still owed, repeats too ---------------------------

// A slow board: the first read was asked twice and answered once, so one report is still owed
// (with the values of then) when the user goes on.
void answerFirstOfTwoRequests(Bench &bench)
{
    QVERIFY(bench.connectBoard());
    bench.controller.read();
    // Taking both requests in one go makes the board wait past the retry before it answers. With
    // R1 and R2 asked and one report written, the answer to R2 stays owed.
    QCOMPARE(bench.board->readAtLeast(2 * readRequestBytes.size()),
             readRequestBytes + readRequestBytes);
    bench.board->write(report(standardValues()));
    QTRY_VERIFY(bench.controller.hasValues());
}

void repeatsAnswerDoesNotUndoALaterEdit()
{
    Bench bench;
    answerFirstOfTwoRequests(bench);
    bench.controller.setValue(RollP, 25000);
    expectSent(bench, valueLine(RollP, 25000));
    QSignalSpy shown(&bench.controller, &Controller::valuesRead);
    // The order is now R1, R2, the edit, R3. The next report answers R2, which was asked before
    // the edit, so its 18000 must not replace 25000.
    bench.controller.read();
    QCOMPARE(bench.board->readAtLeast(readRequestBytes.size()), readRequestBytes);
    // The repeat's answer, asked before the edit.
    bench.board->write(report(standardValues()));
    QTRY_COMPARE(shown.size(), 1);
    QCOMPARE(bench.controller.heldValues()[RollP], 25000);
    // R3 is still without an answer, so the read goes on.
    QCOMPARE(bench.controller.state(), State::Reading);
}

void repeatsAnswerDoesNotEndAnApply()
{
    Bench bench;
    answerFirstOfTwoRequests(bench);
    QSignalSpy finished(&bench.controller, &Controller::applyFinished);
    QSignalSpy shown(&bench.controller, &Controller::valuesRead);
    bench.controller.apply({{RollP, 18000, 40000}});
    expectSent(bench, valueLine(RollP, 40000) + readRequestBytes);
    // This report settles the repeat of the first read. It is shown, but as it was asked for
    // before the apply it proves nothing about the 40000.
    bench.board->write(report(standardValues()));
    QTRY_COMPARE(shown.size(), 1);
    QVERIFY(finished.isEmpty());
    QCOMPARE(bench.controller.state(), State::Applying);
    // Only the second report answers the request the apply sent after its value line.
    bench.board->write(report(valuesWith({{RollP, 40000}})));
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(bench.controller.state(), State::Ready);
}

void repeatsAnswerDoesNotEndASave()
{
    Bench bench;
    answerFirstOfTwoRequests(bench);
    QSignalSpy shown(&bench.controller, &Controller::valuesRead);
    const QString fileName = bench.historyFolder.filePath(QStringLiteral("saved.json"));
    bench.controller.saveFreshReport(fileName);
    QCOMPARE(bench.board->readAtLeast(readRequestBytes.size()), readRequestBytes);
    // The late answer is shown, but it must not end up in the file, because it was asked for
    // before the save was.
    bench.board->write(report(standardValues()));
    QTRY_COMPARE(shown.size(), 1);
    QCOMPARE(bench.controller.state(), State::Saving);
    QVERIFY(!QFile::exists(fileName));
    // The report to the save's own request carries another Roll P, as a board changed in the
    // meantime would send.
    bench.board->write(report(valuesWith({{RollP, 25000}})));
    QTRY_VERIFY(QFile::exists(fileName));
    QCOMPARE(bench.controller.state(), State::Ready);
}

void earlierConnectionsAnswerIsDrained()
{
    Bench bench;
    answerFirstOfTwoRequests(bench);
    bench.controller.disconnectPort();
    QVERIFY(bench.connectBoard());
    bench.controller.read();
    QCOMPARE(bench.board->readAtLeast(readRequestBytes.size()), readRequestBytes);
    // The old connection's repeat, answered now.
    bench.board->write(report(standardValues()));
    // Time is given for the late report to come in, and handleReplies() is then called directly,
    // so that the checks below do not pass merely because nothing was handled yet.
    Waits::watchNothingHappen();
    bench.controller.handleReplies();
    // The report belongs to a request of the previous connection. It is dropped, and the new
    // connection goes on waiting for its own.
    QVERIFY(!bench.controller.hasValues());
    QCOMPARE(bench.controller.state(), State::Connecting);
    bench.board->write(report(valuesWith({{RollP, 25000}})));
    QTRY_VERIFY(bench.controller.hasValues());
    // 25000 can only come from the second report, the first having said 18000.
    QCOMPARE(bench.controller.heldValues()[RollP], 25000);
}

// --- Keep still while calibrating ------------------------------------------------------------

void saveDuringCalibrationKeepsItCalibrating()
{
    Bench bench;
    QVERIFY(bench.connectBoard());
    bench.readBack(standardValues());
    bench.controller.calibrate();
    expectSent(bench, QByteArray(CalibrationStartLine));
    const QString fileName = bench.historyFolder.filePath(QStringLiteral("saved.json"));
    bench.controller.saveFreshReport(fileName);
    QCOMPARE(bench.board->readAtLeast(readRequestBytes.size()), readRequestBytes);
    // The board sends a report but no calibration acknowledgement, so the save can end while the
    // calibration cannot. Falling back to Ready here would tell the user that the board may be
    // moved.
    bench.board->write(report(standardValues()));
    QTRY_VERIFY(QFile::exists(fileName));
    QCOMPARE(bench.controller.state(), State::Calibrating);
}

// --- One device, any name --------------------------------------------------------------------

void flashKnownThroughAnotherName()
{
    Bench bench;
    QTemporaryDir links;
    const QString link = links.filePath(QStringLiteral("by-id-link"));
    QVERIFY(QFile::link(bench.board->devicePath(), link));
    // The first connection goes through the link and the second through the device path. Were
    // flash knowledge kept by the name as typed, the second would start with none, take 26000 for
    // flash's value and list no change.
    QVERIFY(!bench.controller.connectPort(link));
    bench.readBack(standardValues());
    bench.controller.setValue(RollP, 26000);
    expectSent(bench, valueLine(RollP, 26000));
    bench.controller.disconnectPort();
    QVERIFY(bench.connectBoard());
    bench.readBack(valuesWith({{RollP, 26000}}));
    const QList<Profiles::ValueChange> notInFlash = bench.controller.notInFlash();
    QCOMPARE(notInFlash.size(), 1);
    QCOMPARE(notInFlash.first().from, 18000);
}

// --- Found by the simulation -----------------------------------------------------------------

// A value sent before the first report is in it: what flash holds for it is not known.
void valueSentBeforeFirstReportIsNotKnownInFlash()
{
    Bench bench;
    QVERIFY(bench.connectBoard());
    bench.controller.setValue(RollP, 25000);
    expectSent(bench, valueLine(RollP, 25000));
    // The report shows 25000, but so it would whether flash held that or the value just sent.
    // Unlike the other positions, this one cannot be learned from the first report.
    bench.readBack(valuesWith({{RollP, 25000}}));
    const QList<Profiles::ValueChange> notInFlash = bench.controller.notInFlash();
    QCOMPARE(notInFlash.size(), 1);
    QCOMPARE(notInFlash.first().position, RollP);
    const QString question =
        bench.controller.flash().closeQuestionText(bench.controller.heldValues());
    // The text joins numbers and words with non-breaking spaces, which would defeat a search for
    // plain ones. It is also where the wire's 25000 is shown as 25.
    QVERIFY(QString(question)
                .replace(QChar::Nbsp, u' ')
                .contains(QStringLiteral("Roll P 25, not known to be in flash")));
}

// A board restarting on open ignores the first request and an edit; its first report shows the
// value of before, and the edit goes again.
void connectAndDropAnEdit(Bench &bench)
{
    QVERIFY(bench.connectBoard());
    bench.controller.setValue(RollP, 20000);
    expectSent(bench, valueLine(RollP, 20000));
    bench.controller.read();
    QCOMPARE(bench.board->readAtLeast(readRequestBytes.size()), readRequestBytes);
    // The report says 0 where 20000 was sent, so the board did not take the value.
    bench.board->write(report(valuesWith({{RollP, 0}})));
    // The controller repeats the value line by itself; the scenario has not called setValue()
    // again.
    expectSent(bench, valueLine(RollP, 20000));
    QTRY_VERIFY(bench.controller.hasValues());
}

// The value sent again stays held, and what flash holds for it is not known.
void valueDroppedBeforeFirstReportIsSentAgain()
{
    Bench bench;
    connectAndDropAnEdit(bench);
    // A failed check inside the helper returns only from the helper, so the scenario has to stop
    // itself here.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(bench.controller.heldValues()[RollP], 20000);
    // The 0 in the report is no proof of flash either, because a value had been sent before that
    // report came.
    QVERIFY(!bench.controller.flash().isKnown(RollP));
}

// The same board: nothing tells whether it took the edit sent again until a report shows it.
void valueDroppedBeforeFirstReportIsNotConfirmed()
{
    Bench bench;
    connectAndDropAnEdit(bench);
    if (QTest::currentTestFailed())
        return;
    // The line sent again has had no report after it, so the position stays listed until
    // readBack() brings one with 20000.
    QCOMPARE(bench.controller.unconfirmed(), QList<int>{RollP});
    bench.readBack(valuesWith({{RollP, 20000}}));
    QVERIFY(bench.controller.unconfirmed().isEmpty());
}

// A connection that got no report keeps what an earlier one knew of flash.
void flashKnownOverAConnectionWithoutReport()
{
    Bench bench;
    QVERIFY(bench.connectBoard());
    bench.readBack(standardValues());
    bench.controller.setValue(RollP, 33000);
    expectSent(bench, valueLine(RollP, 33000));
    bench.controller.disconnectPort();
    QVERIFY(bench.connectBoard());
    // This connection ends without a request or a report. It must neither wipe what the first one
    // learned nor count as a new source for it.
    bench.controller.disconnectPort();
    QVERIFY(bench.connectBoard());
    bench.readBack(valuesWith({{RollP, 33000}}));
    const QList<Profiles::ValueChange> notInFlash = bench.controller.notInFlash();
    QCOMPARE(notInFlash.size(), 1);
    QCOMPARE(notInFlash.first().from, 18000);
}

// Calibrate pressed twice: the controller measures twice, and "keep still" holds until the
// second final acknowledgement.
void secondCalibrateKeepsStillUntilItsEnd()
{
    Bench bench;
    QVERIFY(bench.connectBoard());
    bench.readBack(standardValues());
    bench.controller.calibrate();
    bench.controller.calibrate();
    expectSent(bench, QByteArray(CalibrationStartLine) + CalibrationStartLine);
    QSignalSpy notices(&bench.controller, &Controller::notice);
    // One final acknowledgement ends one of the two runs. Announcing the end here would let the
    // user move the board while it measures again.
    bench.board->write("VMC\r\n");
    Waits::watchNothingHappen();
    QVERIFY(notices.isEmpty());
    QCOMPARE(bench.controller.state(), State::Calibrating);
    bench.board->write("VMC\r\n");
    QTRY_COMPARE(bench.controller.state(), State::Ready);
    QCOMPARE(notices.last().at(0).value<Notice>(), Notice::Calibrated);
}

// A calibration left running by Disconnect goes on when its next step comes on the next
// connection, which answers it: the user is told to keep still.
void calibrationStepOnNextConnectionKeepsStill()
{
    Bench bench;
    QVERIFY(bench.connectBoard());
    bench.readBack(standardValues());
    bench.controller.calibrate();
    expectSent(bench, QByteArray(CalibrationStartLine));
    bench.controller.disconnectPort();
    QVERIFY(bench.connectBoard());
    // Nobody pressed Calibrate on this connection: the step alone must bring out the next command
    // and the Calibrating state.
    bench.board->write("VMGC\r\n");
    expectSent(bench, QByteArray(CalibrationAccelerometerLine));
    QTRY_COMPARE(bench.controller.state(), State::Calibrating);
}

// A report asked for before an edit may not show what the controller made of it (one that was
// booting dropped it): the save waits for a report that shows everything sent.
void saveWaitsForAReportAfterAnEdit()
{
    Bench bench;
    QVERIFY(bench.connectBoard());
    bench.readBack(standardValues());
    const QString fileName = bench.historyFolder.filePath(QStringLiteral("saved.json"));
    bench.controller.saveFreshReport(fileName);
    QCOMPARE(bench.board->readAtLeast(readRequestBytes.size()), readRequestBytes);
    bench.controller.setValue(RollP, 25000);
    expectSent(bench, valueLine(RollP, 25000));
    QSignalSpy shown(&bench.controller, &Controller::valuesRead);
    // This report was asked for before the edit, so it cannot show whether the board took 25000.
    bench.board->write(report(standardValues()));
    QTRY_COMPARE(shown.size(), 1);
    QVERIFY(!QFile::exists(fileName));
    QCOMPARE(bench.controller.state(), State::Saving);
    // The save asks again by itself, and the report to this second request is the first that can
    // show the edit's fate.
    QCOMPARE(bench.board->readAtLeast(readRequestBytes.size()), readRequestBytes);
    bench.board->write(report(standardValues()));
    QTRY_VERIFY(QFile::exists(fileName));
    QFile saved(fileName);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // The board still says 18000, so the file says so too: a save records what was reported, not
    // what was typed.
    QVERIFY(saved.readAll().contains("\"gyroRollKp\": 18000"));
}

// A Write is an entry of its own with what the controller reports after it, an edit it took
// included; that report's own entry is no change.
void writeIsKeptInTheHistory()
{
    Bench bench;
    QVERIFY(bench.connectBoard());
    bench.readBack(standardValues());
    bench.controller.setValue(RollP, 25000);
    expectSent(bench, valueLine(RollP, 25000));
    bench.controller.writeToFlash();
    expectSent(bench, QByteArray(WriteToFlashLine) + readRequestBytes);
    bench.board->write(report(valuesWith({{RollP, 25000}})));
    QTRY_VERIFY(!bench.controller.isReadPending());
    // The store works in the background; listing before it is done could miss the newest entry.
    bench.controller.history().waitForBackgroundWork();
    const QList<HistoryEntry> entries = bench.controller.history().list().entries;
    // The list runs from newest to oldest. The first report made the ReadBack entry and the write
    // made the other, while the report after the write added none of its own.
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries.first().origin, HistoryEntry::Origin::Written);
    QVERIFY(entries.first().values == valuesWith({{RollP, 25000}}));
    QCOMPARE(entries.last().origin, HistoryEntry::Origin::ReadBack);
    QVERIFY(entries.last().values == standardValues());
}

// --- Every outcome true ----------------------------------------------------------------------

// The board took the first step of a calibration and then hung. Calibrate pressed again starts
// afresh: the board's three acknowledgements end it, Calibrated.
void calibrationAfterAnUnfinishedOne(bool reconnect)
{
    Bench bench(Bench::TestsClock);
    QVERIFY(bench.connectBoard());
    bench.readBack(standardValues());
    bench.controller.calibrate();
    expectSent(bench, QByteArray(CalibrationStartLine));
    bench.board->write("VMGC\r\n");
    expectSent(bench, QByteArray(CalibrationAccelerometerLine));
    // The board has answered one step and then nothing. Moving the clock by exactly the deadline
    // ends this calibration without a wait in real time.
    bench.world.clock().advance(Controller::CalibrationDeadlineMs);
    QCOMPARE(bench.controller.state(), State::Ready);
    if (reconnect) {
        bench.controller.disconnectPort();
        QVERIFY(bench.connectBoard());
        // Calibrate is refused while a connection still waits for its first report, so the values
        // are read before it is pressed again.
        bench.readBack(standardValues());
    }
    // Made only now, so that a notice about the abandoned calibration cannot be taken for one
    // about the new run.
    QSignalSpy notices(&bench.controller, &Controller::notice);
    bench.controller.calibrate();
    expectSent(bench, QByteArray(CalibrationStartLine));
    // Each acknowledgement brings out the next command: VMGC the accelerometer line, VMAC the
    // finish line, and VMC ends the run. Were the old run still counted, this VMC could be taken
    // for its end and no Calibrated notice would follow.
    bench.board->write("VMGC\r\n");
    expectSent(bench, QByteArray(CalibrationAccelerometerLine));
    bench.board->write("VMAC\r\n");
    expectSent(bench, QByteArray(CalibrationFinishLine));
    bench.board->write("VMC\r\n");
    QTRY_COMPARE(bench.controller.state(), State::Ready);
    QVERIFY(noticeKinds(notices).contains(Notice::Calibrated));
}

void calibrationAfterAnUnfinishedOneSaysCalibrated()
{
    calibrationAfterAnUnfinishedOne(false);
}

void calibrationAfterAnUnfinishedOneOnTheNextConnection()
{
    calibrationAfterAnUnfinishedOne(true);
}

QList<HistoryEntry> writtenEntries(Bench &bench)
{
    // Pending entries are waited for first, so a count of zero means that none was written, not
    // that one is still on its way. Entries of other origins, such as the first read's, are left
    // out.
    bench.controller.history().waitForBackgroundWork();
    QList<HistoryEntry> written;
    for (const HistoryEntry &entry : bench.controller.history().list().entries) {
        if (entry.origin == HistoryEntry::Origin::Written)
            written.append(entry);
    }
    return written;
}

// The board ignores value lines: Roll P typed and Write pressed at once stores what the board
// held, and flash and the history say so.
void writeRecordsWhatTheBoardReports()
{
    Bench bench;
    QVERIFY(bench.connectBoard());
    bench.readBack(standardValues());
    bench.controller.setValue(RollP, 40000);
    expectSent(bench, valueLine(RollP, 40000));
    bench.controller.writeToFlash();
    expectSent(bench, QByteArray(WriteToFlashLine) + readRequestBytes);
    bench.board->write(report(standardValues()));
    // The entry is made only when the report has been handled, so the count is asked for again
    // until it appears.
    QTRY_COMPARE(writtenEntries(bench).size(), 1);
    QVERIFY(writtenEntries(bench).first().values == standardValues());
    // Roll P was typed as 40000, but the report after the write says 18000. History, flash
    // knowledge and held value all follow the report.
    QCOMPARE((*bench.controller.flash().flashValues())[RollP], 18000);
    QCOMPARE(bench.controller.heldValues()[RollP], 18000);
}

// A board gone silent: a Write it never answered after is not taken as done.
void writeToASilentBoardIsNotRecorded()
{
    Bench bench;
    QVERIFY(bench.connectBoard());
    bench.readBack(standardValues());
    QSignalSpy notices(&bench.controller, &Controller::notice);
    bench.controller.setValue(RollP, 40000);
    bench.controller.writeToFlash();
    // The value line, the write command and the first read request come in this order, so the
    // write would store the edit if the board took it.
    expectSent(bench, valueLine(RollP, 40000) + WriteToFlashLine + readRequestBytes);
    // Counting starts at 2 because the first request was taken together with the write. With the
    // last one unanswered the job ends.
    for (int retry = 2; retry <= SessionPolicy::window().requestsPerRead; ++retry)
        expectSent(bench, readRequestBytes);
    QTRY_VERIFY(!noticeKinds(notices).isEmpty());
    // The exact list is compared: one notice, and it claims neither success nor a lost device.
    QCOMPARE(noticeKinds(notices), QList<Notice>{Notice::WriteUnconfirmed});
    QVERIFY(writtenEntries(bench).isEmpty());
    QCOMPARE((*bench.controller.flash().flashValues())[RollP], 18000);
    // The edit still counts as not in flash, so the user can be warned about it.
    QCOMPARE(bench.controller.notInFlash().size(), 1);
}

// Ctrl+S twice before the board answers: each file is written.
void secondSaveWritesBothFiles()
{
    Bench bench;
    QVERIFY(bench.connectBoard());
    bench.readBack(standardValues());
    QSignalSpy notices(&bench.controller, &Controller::notice);
    const QString first = bench.historyFolder.filePath(QStringLiteral("first.json"));
    const QString second = bench.historyFolder.filePath(QStringLiteral("second.json"));
    bench.controller.saveFreshReport(first);
    expectSent(bench, readRequestBytes);
    bench.controller.saveFreshReport(second);
    // The second save sends a request of its own instead of joining the first, so two reports are
    // needed and each settles one file.
    expectSent(bench, readRequestBytes);
    bench.board->write(report(standardValues()));
    bench.board->write(report(standardValues()));
    QTRY_VERIFY(QFile::exists(first) && QFile::exists(second));
    QTRY_COMPARE(noticeKinds(notices).count(Notice::Saved), 2);
    QCOMPARE(bench.controller.state(), State::Ready);
}

// A second profile applied while the first waits takes its place: the first was not
// interrupted, and the second ends once.
void secondApplyReplacesTheFirst()
{
    Bench bench;
    QVERIFY(bench.connectBoard());
    bench.readBack(standardValues());
    QSignalSpy interrupted(&bench.controller, &Controller::applyInterrupted);
    QSignalSpy finished(&bench.controller, &Controller::applyFinished);
    bench.controller.apply({{RollP, 18000, 40000}});
    expectSent(bench, valueLine(RollP, 40000) + readRequestBytes);
    // The old value is now 40000, as the first apply already holds it. The new value line and
    // request go out without waiting for the first answer.
    bench.controller.apply({{RollP, 40000, 30000}});
    expectSent(bench, valueLine(RollP, 30000) + readRequestBytes);
    QVERIFY(interrupted.isEmpty());
    // The report with 40000 answers the first apply's request and must not end the second. The one
    // with 30000 does, so applyFinished comes once and with the newer values.
    bench.board->write(report(valuesWith({{RollP, 40000}})));
    bench.board->write(report(valuesWith({{RollP, 30000}})));
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished.first().at(0).value<WireValues>()[RollP], 30000);
    QVERIFY(interrupted.isEmpty());
}

// gimbal-cli's set: several values in one write, each held as setValue holds it.
void valuesSetInOneWrite()
{
    Bench bench;
    QVERIFY(bench.connectBoard());
    bench.readBack(standardValues());
    // Here true means sent, unlike connectPort() and read(), whose Failure tests as false on
    // success.
    QVERIFY(bench.controller.setValues({{RollP, 18000, 25000}, {PitchP, 20000, 21000}}));
    // The lines follow the order of the list, Roll P before Pitch P, not the order of the
    // positions.
    expectSent(bench, valueLine(RollP, 25000) + valueLine(PitchP, 21000));
    QVERIFY(bench.controller.heldValues() == valuesWith({{RollP, 25000}, {PitchP, 21000}}));
    QCOMPARE(bench.controller.notInFlash().size(), 2);
    bench.controller.disconnectPort();
    // Without a port nothing can be sent, and the caller is told by false.
    QVERIFY(!bench.controller.setValues({{RollP, 25000, 26000}}));
}

// The command line's pace: a read asks every second until its deadline, then ends unanswered.
void readAsksUntilItsDeadline()
{
    Bench bench(Bench::TestsClock);
    // A second controller is needed because the bench's own has the window's policy. It shares the
    // bench's board and clock, while the bench's controller stays unconnected.
    Controller controller(SessionPolicy::commandLine());
    controller.setEnvironment(bench.world);
    QVERIFY(!controller.connectPort(bench.board->devicePath()));
    // Has to be set before read(), which then runs against it.
    controller.setReadDeadline(QDeadlineTimer(3000));
    QSignalSpy ended(&controller, &Controller::jobEnded);
    QVERIFY(!controller.read());
    // The requests are seen at 0, 1000 and 2000 ms, each time with the read still open. The third
    // step reaches 3000 ms, where the read ends instead of asking a fourth time.
    for (int request = 1; request <= 3; ++request) {
        expectSent(bench, readRequestBytes);
        QVERIFY(ended.isEmpty());
        bench.world.clock().advance(1000);
    }
    QCOMPARE(ended.size(), 1);
    QCOMPARE(ended.first().at(0).value<Controller::Job>(), Controller::Job::Read);
    QCOMPARE(ended.first().at(1).value<Controller::JobEnd>(), Controller::JobEnd::NoAnswer);
    QCOMPARE(controller.session()->lastFailure().kind, Failure::Kind::NoAnswer);
}

// A front end that names its own entries keeps them: the controller adds none.
void historyLeftToTheFrontEnd()
{
    Bench bench;
    // Switched off before the first report, which would otherwise already leave a ReadBack entry.
    bench.controller.setKeepsHistory(false);
    QVERIFY(bench.connectBoard());
    bench.readBack(standardValues());
    bench.controller.writeToFlash();
    expectSent(bench, QByteArray(WriteToFlashLine) + readRequestBytes);
    bench.board->write(report(standardValues()));
    QTRY_VERIFY(!bench.controller.isRunning(Controller::Job::Write));
    bench.controller.history().waitForBackgroundWork();
    QVERIFY(bench.controller.history().list().entries.isEmpty());
}

// A front end with a longer time-out: a calibration waits that long for each acknowledgement.
void calibrationWaitsAsLongAsItIsTold()
{
    Bench bench(Bench::TestsClock);
    QVERIFY(bench.connectBoard());
    bench.readBack(standardValues());
    // Set before calibrate(), so that the very first wait uses it.
    bench.controller.setCalibrationDeadline(2 * Controller::CalibrationDeadlineMs);
    QSignalSpy ended(&bench.controller, &Controller::jobEnded);
    QVERIFY(!bench.controller.calibrate());
    expectSent(bench, QByteArray(CalibrationStartLine));
    bench.world.clock().advance(Controller::CalibrationDeadlineMs);
    // At one default deadline the calibration still runs; at the second, the time it was given, it
    // ends as unanswered.
    QCOMPARE(bench.controller.state(), State::Calibrating);
    bench.world.clock().advance(Controller::CalibrationDeadlineMs);
    QCOMPARE(ended.size(), 1);
    QCOMPARE(ended.first().at(1).value<Controller::JobEnd>(), Controller::JobEnd::NoAnswer);
}

using Scenario = void (*)();
using Act = Failure (*)(Controller &, const QString &);

// These wrappers give the acts one signature, so that a data row can hold any of them as a
// function pointer. The file name matters to the save alone.
Failure readAct(Controller &controller, const QString &)
{
    return controller.read();
}

Failure writeAct(Controller &controller, const QString &)
{
    return controller.writeToFlash();
}

Failure calibrateAct(Controller &controller, const QString &)
{
    return controller.calibrate();
}

Failure saveAct(Controller &controller, const QString &fileName)
{
    return controller.saveFreshReport(fileName);
}

} // namespace

// Outside the unnamed namespace, because the macro specialises a Qt template and has to stand at
// global scope. Without it the function pointers could not be columns of a data table.
Q_DECLARE_METATYPE(Scenario)
Q_DECLARE_METATYPE(Controller::Job)
Q_DECLARE_METATYPE(Act)

class ControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void faultIsMended_data();
    void faultIsMended();
    void operationsMeet_data();
    void operationsMeet();
    void jobAfterAnUnansweredReadIsAnswered_data();
    void jobAfterAnUnansweredReadIsAnswered();
    void actIsRefused_data();
    void actIsRefused();
};

void ControllerTest::faultIsMended_data()
{
    QTest::addColumn<Scenario>("scenario");
    QTest::newRow("reconnect to a silent board ends in no answer") << &reconnectToSilentBoard;
    QTest::newRow("reconnect to a garbling board ends in garbled") << &reconnectToGarbledBoard;
    QTest::newRow("a report asked for before an edit keeps the edit")
        << &reportOlderThanAnEditKeepsTheEdit;
    QTest::newRow("a report asked for before an apply does not end it")
        << &reportOlderThanAnApplyDoesNotEndIt;
    QTest::newRow("a dialog's connection ended") << &actsForAnEndedConnectionDoNothing;
    QTest::newRow("a value off the box's step") << &offStepValueIsSentExactly;
    QTest::newRow("revert off the boxes' steps and ranges") << &revertRestoresFlashExactly;
    QTest::newRow("flash known across a reconnect") << &flashKnowledgeSurvivesReconnect;
    QTest::newRow("a repeat's answer does not undo a later edit")
        << &repeatsAnswerDoesNotUndoALaterEdit;
    QTest::newRow("a repeat's answer does not end an apply") << &repeatsAnswerDoesNotEndAnApply;
    QTest::newRow("a repeat's answer does not end a save") << &repeatsAnswerDoesNotEndASave;
    QTest::newRow("an earlier connection's answer is drained")
        << &earlierConnectionsAnswerIsDrained;
    QTest::newRow("a save during a calibration keeps it calibrating")
        << &saveDuringCalibrationKeepsItCalibrating;
    QTest::newRow("flash known through another name for the device")
        << &flashKnownThroughAnotherName;
    QTest::newRow("a value sent before the first report is not known in flash")
        << &valueSentBeforeFirstReportIsNotKnownInFlash;
    QTest::newRow("flash known over a connection without a report")
        << &flashKnownOverAConnectionWithoutReport;
    QTest::newRow("a second Calibrate keeps still until its end")
        << &secondCalibrateKeepsStillUntilItsEnd;
    QTest::newRow("a calibration step on the next connection keeps still")
        << &calibrationStepOnNextConnectionKeepsStill;
    QTest::newRow("a save waits for a report after an edit") << &saveWaitsForAReportAfterAnEdit;
    QTest::newRow("a value the board dropped before its first report is sent again")
        << &valueDroppedBeforeFirstReportIsSentAgain;
    QTest::newRow("a value the board dropped before its first report is not confirmed")
        << &valueDroppedBeforeFirstReportIsNotConfirmed;
    QTest::newRow("a calibration after an unfinished one says calibrated")
        << &calibrationAfterAnUnfinishedOneSaysCalibrated;
    QTest::newRow("a calibration after an unfinished one, on the next connection")
        << &calibrationAfterAnUnfinishedOneOnTheNextConnection;
    QTest::newRow("a write records what the board reports after it")
        << &writeRecordsWhatTheBoardReports;
    QTest::newRow("a write to a silent board is not recorded") << &writeToASilentBoardIsNotRecorded;
    QTest::newRow("a second save writes both files") << &secondSaveWritesBothFiles;
    QTest::newRow("a second apply replaces the first") << &secondApplyReplacesTheFirst;
}

void ControllerTest::faultIsMended()
{
    QFETCH(Scenario, scenario);
    // A check that fails inside the scenario marks this row as failed, though it returns only from
    // the function it stands in.
    scenario();
}

void ControllerTest::operationsMeet_data()
{
    QTest::addColumn<Scenario>("scenario");
    QTest::newRow("reconnect to an answering board") << &reconnectToAnsweringBoard;
    QTest::newRow("write while a read is pending") << &writeWhileReadIsPending;
    QTest::newRow("disconnect during an apply") << &disconnectDuringApply;
    QTest::newRow("device lost during a save") << &deviceLostDuringSave;
    QTest::newRow("a write kept in the history") << &writeIsKeptInTheHistory;
    QTest::newRow("values set in one write") << &valuesSetInOneWrite;
    QTest::newRow("a read asks until its deadline") << &readAsksUntilItsDeadline;
    QTest::newRow("the history left to the front end") << &historyLeftToTheFrontEnd;
    QTest::newRow("a calibration waits as long as it is told") << &calibrationWaitsAsLongAsItIsTold;
}

void ControllerTest::operationsMeet()
{
    QFETCH(Scenario, scenario);
    scenario();
}

void ControllerTest::jobAfterAnUnansweredReadIsAnswered_data()
{
    // Calibration has no row, since it sends its own commands and ends on acknowledgements instead
    // of a report.
    QTest::addColumn<Controller::Job>("job");
    QTest::newRow("Read") << Controller::Job::Read;
    QTest::newRow("save") << Controller::Job::Save;
    QTest::newRow("apply") << Controller::Job::Apply;
}

// The board leaves a read unanswered, then answers each request as it comes: the next job ends
// with what the board holds, not with the answers to the requests it never got.
void ControllerTest::jobAfterAnUnansweredReadIsAnswered()
{
    QFETCH(Controller::Job, job);
    Bench bench;
    QVERIFY(bench.connectBoard());
    bench.readBack(standardValues());
    QSignalSpy ended(&bench.controller, &Controller::jobEnded);
    bench.controller.read();
    // Each request is taken off the wire without a reply, so the read uses up its attempts and the
    // next job starts with unanswered requests behind it.
    for (int request = 0; request < quickWindowPolicy().requestsPerRead; ++request)
        QCOMPARE(bench.board->readAtLeast(readRequestBytes.size()), readRequestBytes);
    QTRY_COMPARE(ended.size(), 1);
    QCOMPARE(ended.first().at(1).value<Controller::JobEnd>(), Controller::JobEnd::NoAnswer);
    // Emptied so that the next entry can only be the end of the job under test.
    ended.clear();

    const QString fileName = bench.historyFolder.filePath(QStringLiteral("saved.json"));
    const WireValues held = valuesWith({{RollP, 40000}});
    switch (job) {
    case Controller::Job::Read:
        bench.controller.read();
        break;
    case Controller::Job::Save:
        bench.controller.saveFreshReport(fileName);
        break;
    case Controller::Job::Apply:
        bench.controller.apply({{RollP, 18000, 40000}});
        // The apply's value line comes before its request, so this first exchange is done here;
        // the loop below expects bare read requests only.
        expectSent(bench, valueLine(RollP, 40000) + readRequestBytes);
        bench.board->write(report(held));
        break;
    case Controller::Job::Calibration:
        QFAIL("no read");
    }
    // The answer has to be what the board would hold: 40000 at RollP after the apply, the standard
    // values otherwise.
    const WireValues answer = job == Controller::Job::Apply ? held : standardValues();
    // The result is not checked: this only gives an apply time to end on the report already
    // written. A read or a save is still waiting and simply goes on to the loop.
    QTest::qWaitFor([&] { return !ended.isEmpty(); }, 200);
    // The controller may first take a report for one of the requests that got no answer, so the
    // board answers each new request until the job ends. The count bounds this by the attempts of
    // a single read.
    for (int request = 0; request < quickWindowPolicy().requestsPerRead && ended.isEmpty();
         ++request) {
        // One second is well over the 300 ms between retries. If nothing comes in that time no
        // request is due, and the check after the loop decides.
        const QByteArray asked = bench.board->readAtLeast(readRequestBytes.size(), 1000);
        if (asked.isEmpty())
            break;
        QCOMPARE(asked, readRequestBytes);
        bench.board->write(report(answer));
        QTest::qWaitFor([&] { return !ended.isEmpty(); }, 200);
    }
    QTRY_COMPARE(ended.size(), 1);
    QCOMPARE(ended.first().at(0).value<Controller::Job>(), job);
    QCOMPARE(ended.first().at(1).value<Controller::JobEnd>(), Controller::JobEnd::Answered);
    // For the apply this means 40000 at RollP, so neither the old values nor a late answer may
    // have replaced it.
    QCOMPARE(bench.controller.heldValues(), answer);
    if (job == Controller::Job::Save)
        QTRY_VERIFY(QFile::exists(fileName));
}

void ControllerTest::actIsRefused_data()
{
    QTest::addColumn<Act>("act");
    // Else while the connection's first read waits.
    QTest::addColumn<bool>("afterNoAnswer");
    QTest::newRow("Read while the first read waits") << &readAct << false;
    QTest::newRow("Write while connecting") << &writeAct << false;
    QTest::newRow("Calibrate while connecting") << &calibrateAct << false;
    QTest::newRow("Save while connecting") << &saveAct << false;
    QTest::newRow("Save with no values read") << &saveAct << true;
    QTest::newRow("Write with no values read") << &writeAct << true;
}

// Nothing goes out for an act the controller cannot serve, and the caller hears why.
void ControllerTest::actIsRefused()
{
    QFETCH(Act, act);
    QFETCH(bool, afterNoAnswer);
    // On the manual clock no retry comes due by itself, so bytes seen after the refused act could
    // only come from the act.
    Bench bench(Bench::TestsClock);
    QVERIFY(bench.connectBoard());
    bench.controller.read();
    expectSent(bench, readRequestBytes);
    if (afterNoAnswer) {
        // The first request was taken above, so this loop covers the second to the last, each one
        // retry interval after the one before.
        for (int retry = 2; retry <= SessionPolicy::window().requestsPerRead; ++retry) {
            bench.world.clock().advance(quickWindowPolicy().retryMs);
            expectSent(bench, readRequestBytes);
        }
        // The last request gets a full interval too before the read is given up, so the number of
        // intervals equals the number of requests.
        bench.world.clock().advance(quickWindowPolicy().retryMs);
        QCOMPARE(bench.controller.state(), State::NoAnswer);
    }
    const QString fileName = bench.historyFolder.filePath(QStringLiteral("saved.json"));
    const Failure refused = act(bench.controller, fileName);
    // The refusal is returned to the caller at once, with a kind to act on and a text to show.
    QCOMPARE(refused.kind, Failure::Kind::NotReady);
    QVERIFY(!refused.detail.isEmpty());
    // In the connecting rows the first read is still open, and the refused act must add nothing to
    // the wire.
    QCOMPARE(bench.board->readAtLeast(1, Waits::NoEffectMs), QByteArray());
    QVERIFY(!QFile::exists(fileName));
}

// Runs with an event loop but without a display, which is enough for timers, signals and the
// pseudo-terminal.
QTEST_GUILESS_MAIN(ControllerTest)
#include "tst_controller.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandlines.h"
#include "controllersession.h"
#include "pseudoterminalpair.h"
#include "simulatorprocess.h"
#include "testdata.h"
#include "waits.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using namespace Protocol;
namespace {

using TestData::readRequestBytes;

// Swaps the text " 7 100" in the standard report for another value and marker. With acc 9 and the
// default marker it becomes " 9 100"; passing "101" as marker spoils only the marker. If the
// standard report lost that text, replace() would find nothing and each case would silently get
// the unchanged report.
QByteArray reportWithAcc(int acc, const QByteArray &marker = "100")
{
    QByteArray report = TestData::standardReport;
    report.replace(" 7 100", " " + QByteArray::number(acc) + ' ' + marker);
    return report;
}

// Paced like the window, but a second apart so that a case runs in a few seconds.
SessionPolicy quickWindowPolicy()
{
    SessionPolicy policy = SessionPolicy::window();
    policy.readBackDelayMs = -1;
    // Other timings here lean on this second: the scripted read allows 1500 ms for each request,
    // its 3500 ms deadline leaves room for repeats, and cancelStopsAsking listens for 1300 ms,
    // long enough for a repeat to show.
    policy.retryMs = 1000;
    return policy;
}

// Waits for the outcome of one operation. A timeout is reported as Cancelled, which none of the
// callers expects, so a session that never finishes fails the caller's comparison instead of
// passing for a real outcome.
Failure::Kind waitForFailureKind(QSignalSpy &finished, int timeoutMs)
{
    // wait() notices only a signal that arrives during the call, so isEmpty() is also asked: an
    // outcome recorded earlier still counts. The first recorded outcome is the one returned, so a
    // caller that runs a second operation has to clear the spy first.
    if (!finished.wait(timeoutMs) && finished.isEmpty())
        return Failure::Kind::Cancelled;
    return finished.first().first().value<Failure>().kind;
}

} // namespace

// Drives a ControllerSession from the far end of its line. Most cases hold the other end of a
// pseudo terminal and script the bytes and their timing by hand; operationsWithSimulator runs a
// simulator process instead, for operations that need a partner that answers. Each case builds its
// own line and session, so no state passes from one to the next.
class SessionTest : public QObject
{
    Q_OBJECT

private slots:
    void readFromScriptedFarEnd_data();
    void readFromScriptedFarEnd();
    void cancelStopsAsking();
    void refusedWriteIsSaid();
    void operationsWithSimulator_data();
    void operationsWithSimulator();
    void readBackComesOnceAfterOpening();
    void repliesAreFramedByContent_data();
    void repliesAreFramedByContent();
    void neverQuietLineStillDeliversReplies();
};

void SessionTest::readFromScriptedFarEnd_data()
{
    // What the far end sends before the read starts, after how many requests it answers, the
    // pieces of its answer and the time between them.
    QTest::addColumn<QByteArray>("unasked");
    QTest::addColumn<int>("answerAfterRequests");
    QTest::addColumn<QByteArrayList>("pieces");
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<bool>("commandLine");
    QTest::addColumn<bool>("vanishes");
    QTest::addColumn<Failure::Kind>("outcome");
    // The value expected in the last report, or -1 where the row expects no report to look at.
    QTest::addColumn<int>("acc");

    const QByteArray report = reportWithAcc(9);
    // The cuts are at fixed offsets, so they fall wherever bytes 20 and 40 happen to be; the last
    // piece is all the rest, whatever the length of the report.
    const QByteArrayList thirds = {report.left(20), report.mid(20, 20), report.mid(40)};
    const auto row = [](const char *name) -> QTestData & { return QTest::newRow(name); };
    row("whole") << QByteArray() << 1 << QByteArrayList{report} << 0 << false << false
                 << Failure::Kind::None << 9;
    row("split, no gap") << QByteArray() << 1 << thirds << 0 << false << false
                         << Failure::Kind::None << 9;
    row("split, 50 ms gaps") << QByteArray() << 1 << thirds << 50 << false << false
                             << Failure::Kind::None << 9;
    row("split, 500 ms gaps") << QByteArray() << 1 << thirds << 500 << false << false
                              << Failure::Kind::None << 9;
    row("split, 500 ms gaps, command line")
        << QByteArray() << 1 << thirds << 500 << true << false << Failure::Kind::None << 9;
    row("garbage before") << QByteArray() << 1 << QByteArrayList{"\xff\x13\x80" + report} << 0
                          << false << false << Failure::Kind::None << 9;
    // "VMC\r\n" is a complete reply of another kind, not mere noise, so the read also has to pass
    // over a valid acknowledgement and go on waiting for its report.
    row("garbage between") << QByteArray() << 1
                           << QByteArrayList{"VMC\r\n", "~~ noise\r\n", "\x80\x81", report} << 50
                           << false << false << Failure::Kind::None << 9;
    // The two reports differ only in this value: 3 in the one sent before the read, 9 in the
    // answer. Taking the old one would show up as 3 in the final comparison.
    row("stale answer is not taken") << reportWithAcc(3) << 1 << QByteArrayList{report} << 0
                                     << false << false << Failure::Kind::None << 9;
    // The first request stays unanswered, so this row passes only if the session repeats it by
    // itself.
    row("late answer") << QByteArray() << 2 << QByteArrayList{report} << 0 << false << false
                       << Failure::Kind::None << 9;
    row("silence") << QByteArray() << 1 << QByteArrayList{} << 0 << false << false
                   << Failure::Kind::NoAnswer << -1;
    row("bad marker") << QByteArray() << 1 << QByteArrayList{reportWithAcc(9, "101")} << 0 << false
                      << false << Failure::Kind::Garbled << -1;
    // This row and the next send the same damaged report, and only the policy differs. The
    // window's read ends as Garbled, with no report value checked; the command line's ends as
    // Corrupted, and the damaged report can still be looked at, with its 9 intact.
    row("corrupted, window asks on")
        << QByteArray() << 1 << QByteArrayList{reportWithAcc(9).replace("290", "abc")} << 0 << false
        << false << Failure::Kind::Garbled << -1;
    row("corrupted, command line stops")
        << QByteArray() << 1 << QByteArrayList{reportWithAcc(9).replace("290", "abc")} << 0 << true
        << false << Failure::Kind::Corrupted << 9;
    row("vanished device") << QByteArray() << 1 << QByteArrayList{} << 0 << false << true
                           << Failure::Kind::DeviceLost << -1;
}

void SessionTest::readFromScriptedFarEnd()
{
    QFETCH(QByteArray, unasked);
    QFETCH(int, answerAfterRequests);
    QFETCH(QByteArrayList, pieces);
    QFETCH(int, gapMs);
    QFETCH(bool, commandLine);
    QFETCH(bool, vanishes);
    QFETCH(Failure::Kind, outcome);
    QFETCH(int, acc);
    PseudoTerminalPair farEnd;
    SessionPolicy policy = commandLine ? SessionPolicy::commandLine() : quickWindowPolicy();
    policy.rememberOwedAnswers = false;
    ControllerSession session(farEnd.devicePath(), policy);
    QCOMPARE(session.open().kind, Failure::Kind::None);
    QSignalSpy finished(&session, &ControllerSession::finished);
    if (!unasked.isEmpty()) {
        farEnd.write(unasked);
        // The unasked bytes come before the read, as from a board that talks after a restart.
        Waits::pace(50);
    }
    // The read's own deadline is shorter than the 5000 ms wait below, so the session itself must
    // end a read that gets no usable answer.
    session.startRead(QDeadlineTimer(3500));
    // Taking the requests one at a time fixes the moment of the answer: with a count of 2, nothing
    // is sent until the repeat has arrived.
    for (int request = 1; request <= answerAfterRequests; ++request)
        QCOMPARE(farEnd.readAtLeast(readRequestBytes.size(), 1500), readRequestBytes);
    // The line is cut only after the request has come through, so the loss falls in the middle of
    // a read and not before it.
    if (vanishes)
        farEnd.closeControllerEnd();
    for (const QByteArray &piece : pieces) {
        farEnd.write(piece);
        if (gapMs > 0)
            Waits::pace(gapMs);
    }
    QCOMPARE(waitForFailureKind(finished, 5000), outcome);
    QCOMPARE(finished.size(), 1);
    if (acc >= 0) {
        QVERIFY(session.lastReport());
        QCOMPARE(session.lastReport()->reportParts.at(14), QString::number(acc));
        // Requests are counted only where the pieces go out back to back. With gaps the answer
        // takes longer, and a repeat could fall due before it is whole.
        if (gapMs == 0)
            QCOMPARE(session.requestsForLastRead(), answerAfterRequests);
    }
    // Nothing more is asked once the read has ended.
    if (!vanishes) {
        // Throws away repeats sent while the read was still running, so that whatever is found
        // after the pause was asked after the end.
        farEnd.readAvailable();
        Waits::watchNothingHappen();
        QCOMPARE(farEnd.readAvailable(), QByteArray());
    }
}

void SessionTest::cancelStopsAsking()
{
    PseudoTerminalPair farEnd;
    ControllerSession session(farEnd.devicePath(), quickWindowPolicy());
    QCOMPARE(session.open().kind, Failure::Kind::None);
    QSignalSpy finished(&session, &ControllerSession::finished);
    session.startRead();
    QCOMPARE(farEnd.readAtLeast(readRequestBytes.size()), readRequestBytes);
    session.cancel();
    // Checked with no wait in between: cancel() must announce the end before it returns, and just
    // once.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().value<Failure>().kind, Failure::Kind::Cancelled);
    QVERIFY(!session.isBusy());
    // Listens for longer than the 1000 ms between requests, so a repeat timer left running would
    // be caught.
    QCOMPARE(farEnd.readAtLeast(1, 1300), QByteArray());
}

void SessionTest::refusedWriteIsSaid()
{
    PseudoTerminalPair farEnd;
    ControllerSession session(farEnd.devicePath(), quickWindowPolicy());
    QCOMPARE(session.open().kind, Failure::Kind::None);
    QVERIFY(session.send(WriteToFlashLine));
    // Shows that the line carries a write while it is open, so the refusal at the end can only
    // come from the loss.
    QCOMPARE(farEnd.readAtLeast(5), QByteArray(WriteToFlashLine));
    QSignalSpy lost(&session, &ControllerSession::deviceLost);
    farEnd.closeControllerEnd();
    // The session has to notice the loss first; the second send() is tried only after it has said
    // so.
    QVERIFY(lost.wait(2000));
    QVERIFY(!session.send(WriteToFlashLine));
}

void SessionTest::operationsWithSimulator_data()
{
    // Selects the branch in operationsWithSimulator. Any text other than "calibrate", "set" or
    // "write" ends up in the reopening branch there.
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QStringList>("simulatorOptions");
    QTest::newRow("calibrate") << QStringLiteral("calibrate")
                               << QStringList{QStringLiteral("--ack-delay"), QStringLiteral("50")};
    QTest::newRow("set and verify") << QStringLiteral("set") << QStringList{};
    QTest::newRow("set and verify, slow bridge")
        << QStringLiteral("set")
        << QStringList{QStringLiteral("--piece"), QStringLiteral("8"), QStringLiteral("--gap"),
                       QStringLiteral("50")};
    QTest::newRow("write to flash") << QStringLiteral("write") << QStringList{};
    QTest::newRow("write verified by reopening")
        << QStringLiteral("reopen") << QStringList{QStringLiteral("--reset-on-open")};
}

void SessionTest::operationsWithSimulator()
{
    QFETCH(QString, operation);
    QFETCH(QStringList, simulatorOptions);
    SimulatorProcess simulator(simulatorOptions);
    QVERIFY(simulator.isRunning());
    SessionPolicy policy = SessionPolicy::commandLine();
    policy.rememberOwedAnswers = false;
    ControllerSession session(simulator.devicePath(), policy);
    QCOMPARE(session.open().kind, Failure::Kind::None);
    QSignalSpy finished(&session, &ControllerSession::finished);
    // The read comes first because the "set" branch builds its expected values from the last
    // report.
    session.startRead(QDeadlineTimer(5000));
    QCOMPARE(waitForFailureKind(finished, 6000), Failure::Kind::None);
    // Without this, waitForFailureKind would return the outcome of the read just done, as it looks
    // at the first entry.
    finished.clear();
    const QDeadlineTimer deadline(8000);
    if (operation == QLatin1StringView("calibrate")) {
        session.startCalibration(deadline);
    } else if (operation == QLatin1StringView("set")) {
        WireValues expected = session.lastReport()->wireValues();
        // Only entry 14 changes, so the check also covers the other values staying as they were.
        // The 21 here and the 21 in the line that is sent must agree.
        expected[14] = 21;
        session.startSetAndVerify(setParameterLine(parameterTable()[14], 21), expected, deadline);
    } else if (operation == QLatin1StringView("write")) {
        session.startWriteToFlash(deadline);
    } else {
        QSignalSpy confirmed(&session, &ControllerSession::flashWriteConfirmed);
        session.startWriteVerifiedByReopening(deadline);
        QCOMPARE(waitForFailureKind(finished, 9000), Failure::Kind::None);
        QCOMPARE(confirmed.size(), 1);
        QCOMPARE(session.valuesBeforeWrite(), session.lastReport()->wireValues());
        // This branch has already waited for its outcome; going on would wait for a second one
        // that is not due.
        return;
    }
    QCOMPARE(waitForFailureKind(finished, 9000), Failure::Kind::None);
}

void SessionTest::readBackComesOnceAfterOpening()
{
    PseudoTerminalPair farEnd;
    SessionPolicy policy = quickWindowPolicy();
    policy.readBackDelayMs = 300;
    ControllerSession session(farEnd.devicePath(), policy);
    // Watches from before the first opening, so a read-back left over from it would be counted as
    // well.
    QSignalSpy due(&session, &ControllerSession::readBackDue);
    QCOMPARE(session.open().kind, Failure::Kind::None);
    // Two thirds of the first opening's wait pass before it closes.
    Waits::pace(200);
    session.close();
    QCOMPARE(session.open().kind, Failure::Kind::None);
    QElapsedTimer sinceOpen;
    sinceOpen.start();
    QVERIFY(due.wait(1000));
    // Not what was left of the first opening's wait (100 ms).
    QVERIFY2(sinceOpen.elapsed() >= 280, QByteArray::number(sinceOpen.elapsed()));
    // Longer than what was left of the first opening's wait: no second read-back comes.
    Waits::watchNothingHappen();
    QCOMPARE(due.size(), 1);
}

void SessionTest::repliesAreFramedByContent_data()
{
    // What the far end sends, in pieces this far apart; the replies taken and how many times
    // they were announced.
    QTest::addColumn<QByteArrayList>("pieces");
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<QList<ReplyKind>>("kinds");
    QTest::addColumn<int>("notices");
    const QByteArray report = TestData::standardReport;
    // The 5 ms gaps belong to one reply, while the 150 ms in the next row keep two replies apart.
    // Both rows also fix the number of notices, which the replies alone would not show.
    QTest::newRow("pieces of one reply make one notice")
        << QByteArrayList{report.left(20), report.mid(20, 20), report.mid(40)} << 5
        << QList<ReplyKind>{ReplyKind::ParameterReport} << 1;
    QTest::newRow("separate replies make separate notices")
        << QByteArrayList{"VMGC\r\n", "VMAC\r\n"} << 150
        << QList<ReplyKind>{ReplyKind::VmgcAck, ReplyKind::VmacAck} << 2;
}

void SessionTest::repliesAreFramedByContent()
{
    QFETCH(QByteArrayList, pieces);
    QFETCH(int, gapMs);
    QFETCH(QList<ReplyKind>, kinds);
    QFETCH(int, notices);
    PseudoTerminalPair farEnd;
    SessionPolicy policy = quickWindowPolicy();
    policy.rememberOwedAnswers = false;
    ControllerSession session(farEnd.devicePath(), policy);
    QCOMPARE(session.open().kind, Failure::Kind::None);
    QSignalSpy announced(&session, &ControllerSession::repliesArrived);
    QList<Reply> replies;
    // Replies are taken out at each notice and gathered here, so the test sees them in order of
    // arrival, however many come with one notice.
    connect(&session, &ControllerSession::repliesArrived, this,
            [&] { replies += session.takeReplies(); });
    for (const QByteArray &piece : pieces) {
        farEnd.write(piece);
        Waits::pace(gapMs);
    }
    QTRY_COMPARE(replies.size(), kinds.size());
    // And no more.
    Waits::watchNothingHappen();
    QCOMPARE(replies.size(), kinds.size());
    for (qsizetype i = 0; i < kinds.size(); ++i)
        QCOMPARE(replies.at(i).kind, kinds.at(i));
    // The kind alone would not show a piece lost or swapped, so the values of the rejoined report
    // are compared too.
    if (kinds.first() == ReplyKind::ParameterReport)
        QCOMPARE(replies.first().wireValues(), TestData::standardValues());
    QCOMPARE(announced.size(), notices);
}

// A line that is never quiet for a pause: each reply is still taken as soon as it is whole.
void SessionTest::neverQuietLineStillDeliversReplies()
{
    PseudoTerminalPair farEnd;
    SessionPolicy policy = quickWindowPolicy();
    policy.rememberOwedAnswers = false;
    ControllerSession session(farEnd.devicePath(), policy);
    QCOMPARE(session.open().kind, Failure::Kind::None);
    QList<Reply> replies;
    connect(&session, &ControllerSession::repliesArrived, this,
            [&] { replies += session.takeReplies(); });
    const QByteArray acknowledgement = "VMC\r\n";
    QElapsedTimer sending;
    sending.start();
    // One byte each 5 ms, far below the pause that may start a reply; stops once two replies
    // have been taken, or after two seconds.
    for (qsizetype sent = 0; replies.size() < 2 && sending.elapsed() < 2000; ++sent) {
        // Runs through the five bytes again and again: byte 7 is 7 % 5 = 2, the "C". Two replies
        // need ten bytes, about 50 ms of sending, so the two seconds are ample.
        farEnd.write(acknowledgement.mid(sent % acknowledgement.size(), 1));
        Waits::pace(5);
    }
    QVERIFY2(replies.size() >= 2, qPrintable(QString::number(replies.size())));
    for (const Reply &reply : std::as_const(replies))
        QCOMPARE(reply.kind, ReplyKind::VmcAck);
}

QTEST_MAIN(SessionTest)
#include "tst_session.moc"

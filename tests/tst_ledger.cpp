// SPDX-License-Identifier: GPL-3.0-or-later
// The ledger alone: which report answers which request, what is written off and what is handed
// on. Each row is a list of steps at given times, and what the ledger says after each:
//
//   "<ms> request"       a read request goes out              -> "owed <numbers>"
//   "<ms> value"         any other line goes out              -> "owed <numbers>"
//   "<ms> bytes"         bytes that make no report             -> "owed <numbers>"
//   "<ms> report"        a report                              -> "<answer>; owed <numbers>"
//                        <answer>: "answers <n> after <lines>" (values sent after that many
//                        lines are newer), "drained <n>" or "nobody"
//   "<ms> quiet"         a retry time ended                    -> "owed <numbers>"
//   "<ms> noword <n>"    the read from request <n> got no byte -> "owed <numbers>"
//   "<ms> lost"          the device went away                  -> "owed <numbers>"
//   "<ms> answering"     is the board working on them?         -> "answering (<k>)" or "silent"
//   "<ms> delay"         the board's delay as learnt           -> "delay <ms>"
//   "<ms> handover"      what goes to the next one             -> "handed <ms>[w] ..." (w:
//                        written off by a guess)
//   "<ms> next"          a new connection or run takes it over -> "owed <numbers>"
//
// "owed" lists the requests a report may still be counted for. Both clocks are one here.
#include "requestledger.h"

#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

QString owedText(RequestLedger &ledger, qint64 now)
{
    QStringList numbers{QStringLiteral("owed")};
    for (const RequestLedger::Request &request : ledger.owedRequests(now))
        numbers.append(QString::number(request.number));
    return numbers.join(u' ');
}

QString answerText(const RequestLedger::Answer &answer)
{
    if (!answer.answered)
        return QStringLiteral("nobody");
    if (answer.drained)
        return QStringLiteral("drained %1").arg(answer.answered->number);
    return QStringLiteral("answers %1 after %2")
        .arg(answer.answered->number)
        .arg(answer.answered->sendsBefore);
}

QString handoverText(const RequestLedger::Handover &handover)
{
    QStringList parts{QStringLiteral("handed")};
    for (const RequestLedger::Owed &request : handover.owed)
        parts.append(QString::number(request.sentAtMs) +
                     (request.writtenOff ? QStringLiteral("w") : QString()));
    return parts.join(u' ');
}

} // namespace

class LedgerTest : public QObject
{
    Q_OBJECT

private slots:
    void stepByStep_data();
    void stepByStep();
};

void LedgerTest::stepByStep_data()
{
    QTest::addColumn<int>("quietMs");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("after");

    QTest::newRow("in order, repeats too")
        << 3000
        << QStringList{u"0 request"_s, u"3000 request"_s, u"3100 report"_s, u"3200 report"_s,
                       u"3300 report"_s}
        << QStringList{u"owed 0"_s, u"owed 0 1"_s, u"answers 0 after 0; owed 1"_s,
                       u"answers 1 after 1; owed"_s, u"nobody; owed"_s};

    QTest::newRow("a value sent after the request is newer than its report")
        << 3000 << QStringList{u"0 request"_s, u"100 value"_s, u"200 request"_s, u"300 report"_s}
        << QStringList{u"owed 0"_s, u"owed 0"_s, u"owed 0 1"_s, u"answers 0 after 0; owed 1"_s};

    // After one read the board left unanswered, it answers again at once: the next request's
    // report ends the next job, and its values are still merged against the oldest request
    // that could be answered (a late answer to it would hold the values of then).
    QTest::newRow("a read that got not a word writes off what it asked")
        << 3000
        << QStringList{u"0 request"_s,  u"3000 request"_s, u"6000 request"_s, u"9000 noword 0"_s,
                       u"9010 value"_s, u"9020 request"_s, u"9040 report"_s,  u"9050 handover"_s}
        << QStringList{u"owed 0"_s,
                       u"owed 0 1"_s,
                       u"owed 0 1 2"_s,
                       u"owed"_s,
                       u"owed"_s,
                       u"owed 3"_s,
                       u"answers 3 after 0; owed"_s,
                       u"handed 3000w 6000w 9020w"_s};

    // The board answers just after the read gave up: its late report ends the next job but
    // keeps every value sent since the first unanswered request. A second late answer, with no
    // job waiting, proves the guess wrong: the rest of the queue is owed again.
    QTest::newRow("a late answer after the write-off merges against the oldest request")
        << 3000
        << QStringList{u"0 request"_s,  u"3000 request"_s, u"6000 request"_s, u"9000 noword 0"_s,
                       u"9500 value"_s, u"9600 request"_s, u"9700 report"_s,  u"9800 report"_s}
        << QStringList{u"owed 0"_s,
                       u"owed 0 1"_s,
                       u"owed 0 1 2"_s,
                       u"owed"_s,
                       u"owed"_s,
                       u"owed 3"_s,
                       u"answers 3 after 0; owed"_s,
                       u"answers 1 after 1; owed 2 3"_s};

    // A garbled or split report is an answer in progress: the horizon starts again.
    QTest::newRow("any bytes restart the horizon")
        << 3000
        << QStringList{u"0 request"_s, u"15000 bytes"_s, u"30000 bytes"_s, u"34000 report"_s}
        << QStringList{u"owed 0"_s, u"owed 0"_s, u"owed 0"_s, u"answers 0 after 0; owed"_s};

    QTest::newRow("a request the board dropped is written off after the horizon")
        << 3000 << QStringList{u"0 request"_s, u"20001 request"_s, u"20100 report"_s}
        << QStringList{u"owed 0"_s, u"owed 1"_s, u"answers 1 after 1; owed"_s};

    // An earlier connection's late answers keep coming: the next connection drains them, also
    // when they were asked for longer ago than the horizon.
    QTest::newRow("the last report's time is handed on")
        << 3000 << QStringList{u"0 request"_s,    u"1000 request"_s,  u"2000 request"_s,
                               u"19000 report"_s, u"21000 report"_s,  u"21500 handover"_s,
                               u"23000 next"_s,   u"23000 request"_s, u"23500 report"_s,
                               u"23600 report"_s}
        << QStringList{u"owed 0"_s,
                       u"owed 0 1"_s,
                       u"owed 0 1 2"_s,
                       u"answers 0 after 0; owed 1 2"_s,
                       u"answers 1 after 1; owed 2"_s,
                       u"handed 2000"_s,
                       u"owed 0"_s,
                       u"owed 0 1"_s,
                       u"drained 0; owed 1"_s,
                       u"answers 1 after 0; owed"_s};

    // Two requests of an earlier run are owed; ours is answered at once and then the board is
    // quiet: the earlier ones were dropped. Waiting ends, but values sent since still merge
    // against the oldest of them, and the write-off goes on marked as one.
    QTest::newRow("a quiet spell ends waiting, not the merge")
        << 1000
        << QStringList{u"0 request"_s,    u"10 request"_s,  u"20 handover"_s,  u"100 next"_s,
                       u"100 request"_s,  u"200 report"_s,  u"1400 quiet"_s,   u"1450 value"_s,
                       u"1500 request"_s, u"1600 report"_s, u"1700 handover"_s}
        << QStringList{u"owed 0"_s,
                       u"owed 0 1"_s,
                       u"handed 0 10"_s,
                       u"owed 0 1"_s,
                       u"owed 0 1 2"_s,
                       u"drained 0; owed 1 2"_s,
                       u"owed"_s,
                       u"owed"_s,
                       u"owed 3"_s,
                       u"answers 3 after 0; owed"_s,
                       u"handed 100w 1500w"_s};

    // The earlier run sent a value after the request it left owed: a report that may answer
    // that request holds the values of before it, whatever a guess wrote off.
    QTest::newRow("an answer older than the last run's value is drained")
        << 1000
        << QStringList{u"0 request"_s,    u"10 request"_s,  u"50 value"_s,   u"60 handover"_s,
                       u"100 next"_s,     u"100 request"_s, u"200 report"_s, u"1400 quiet"_s,
                       u"1500 request"_s, u"1600 report"_s}
        << QStringList{u"owed 0"_s,
                       u"owed 0 1"_s,
                       u"owed 0 1"_s,
                       u"handed 0 10"_s,
                       u"owed 0 1"_s,
                       u"owed 0 1 2"_s,
                       u"drained 0; owed 1 2"_s,
                       u"owed"_s,
                       u"owed 3"_s,
                       u"drained 3; owed"_s};

    // A board that drops the requests it gets while it boots: what the run before wrote off
    // is merged against but not drained, or each later run would wait for answers that never
    // come.
    QTest::newRow("what the run before wrote off is not drained")
        << 1000 << QStringList{u"0 request"_s,     u"1000 request"_s, u"2000 request"_s,
                               u"3000 noword 0"_s, u"3010 value"_s,   u"3050 handover"_s,
                               u"3100 next"_s,     u"3100 request"_s, u"3150 report"_s}
        << QStringList{u"owed 0"_s, u"owed 0 1"_s, u"owed 0 1 2"_s,
                       u"owed"_s,   u"owed"_s,     u"handed 0w 1000w 2000w"_s,
                       u"owed"_s,   u"owed 3"_s,   u"answers 3 after 0; owed"_s};

    QTest::newRow("a device that went away hands on nothing")
        << 3000 << QStringList{u"0 request"_s, u"10 lost"_s, u"20 handover"_s, u"30 next"_s}
        << QStringList{u"owed 0"_s, u"owed"_s, u"handed"_s, u"owed"_s};

    // A board 6.5 s late that was asked three times 3 s apart: while its answers come in
    // order it is answering, and nothing more is piled behind them; it is silent once its
    // delay and a retry time have passed with no report.
    QTest::newRow("a late board is answering while its answers come")
        << 3000 << QStringList{u"0 request"_s,       u"3000 request"_s,    u"6000 request"_s,
                               u"6500 report"_s,     u"9000 answering"_s,  u"9500 report"_s,
                               u"10000 request"_s,   u"12000 answering"_s, u"12500 report"_s,
                               u"15000 answering"_s, u"16500 report"_s,    u"17000 request"_s,
                               u"20000 answering"_s, u"23400 answering"_s, u"23600 report"_s,
                               u"24000 request"_s,   u"33700 answering"_s}
        << QStringList{u"owed 0"_s,
                       u"owed 0 1"_s,
                       u"owed 0 1 2"_s,
                       u"answers 0 after 0; owed 1 2"_s,
                       u"answering (2)"_s,
                       u"answers 1 after 1; owed 2"_s,
                       u"owed 2 3"_s,
                       u"answering (2)"_s,
                       u"answers 2 after 2; owed 3"_s,
                       u"answering (1)"_s,
                       u"answers 3 after 3; owed"_s,
                       u"owed 4"_s,
                       u"answering (1)"_s,
                       u"answering (1)"_s,
                       u"answers 4 after 4; owed"_s,
                       u"owed 5"_s,
                       u"silent"_s};

    // One request at a time, 6.5 s each: the time between reports is its delay.
    QTest::newRow("a board answering one request at a time")
        << 3000 << QStringList{u"0 request"_s,       u"3000 request"_s,   u"6000 request"_s,
                               u"6500 report"_s,     u"13000 report"_s,   u"16000 answering"_s,
                               u"22900 answering"_s, u"23100 answering"_s}
        << QStringList{u"owed 0"_s,
                       u"owed 0 1"_s,
                       u"owed 0 1 2"_s,
                       u"answers 0 after 0; owed 1 2"_s,
                       u"answers 1 after 1; owed 2"_s,
                       u"answering (1)"_s,
                       u"answering (1)"_s,
                       u"silent"_s};

    // A quick board that dropped a request: its reports come at once, so it is not late, and
    // once it has answered at once, its next prompt report answers the newest request.
    QTest::newRow("a quick board that dropped a request is not late")
        << 1000
        << QStringList{u"0 request"_s,    u"1000 request"_s, u"2000 request"_s,  u"2003 report"_s,
                       u"3000 request"_s, u"3003 report"_s,  u"4100 answering"_s}
        << QStringList{u"owed 0"_s,     u"owed 0 1"_s,
                       u"owed 0 1 2"_s, u"answers 0 after 0; owed 1 2"_s,
                       u"owed 1 2 3"_s, u"answers 3 after 1; owed"_s,
                       u"silent"_s};

    // Every open restarts the board, and the first request of each run goes out while it
    // boots. The first report is counted in order (nothing is known of the board yet), and so
    // is one that may answer a request only just sent; once the older ones owed are older than
    // a prompt answer, a prompt report answers the newest, in this run and in the next, which
    // waits for none of the dropped ones. Those are merged against for the horizon from their
    // sending, however many reports come.
    QTest::newRow("a board that restarts on every open answers the newest request")
        << 1000 << QStringList{u"0 request"_s,     u"1000 request"_s, u"1001 report"_s,
                               u"1010 value"_s,    u"1020 request"_s, u"1021 report"_s,
                               u"2020 request"_s,  u"2021 report"_s,  u"2030 handover"_s,
                               u"2100 next"_s,     u"2100 request"_s, u"3100 request"_s,
                               u"3101 report"_s,   u"3110 delay"_s,   u"3120 handover"_s,
                               u"22200 handover"_s}
        << QStringList{u"owed 0"_s,
                       u"owed 0 1"_s,
                       u"answers 0 after 0; owed 1"_s,
                       u"owed 1"_s,
                       u"owed 1 2"_s,
                       u"answers 1 after 1; owed 2"_s,
                       u"owed 2 3"_s,
                       u"answers 3 after 3; owed"_s,
                       u"handed 2020w"_s,
                       u"owed"_s,
                       u"owed 1"_s,
                       u"owed 1 2"_s,
                       u"answers 2 after 0; owed"_s,
                       u"delay 1"_s,
                       u"handed 2100w 3100w"_s,
                       u"handed 3100w"_s};

    // A late board whose first answer comes just after a retry: counted in order, and its next
    // answer, its delay after its request, is no prompt one.
    QTest::newRow("a late board's answer just after a retry is counted in order")
        << 1000
        << QStringList{u"0 request"_s,   u"1000 request"_s, u"2000 request"_s, u"3000 request"_s,
                       u"3100 report"_s, u"3150 request"_s, u"4100 report"_s,  u"4110 delay"_s}
        << QStringList{u"owed 0"_s,
                       u"owed 0 1"_s,
                       u"owed 0 1 2"_s,
                       u"owed 0 1 2 3"_s,
                       u"answers 0 after 0; owed 1 2 3"_s,
                       u"owed 1 2 3 4"_s,
                       u"answers 1 after 1; owed 2 3 4"_s,
                       u"delay 1000"_s};

    // The run before ended with a report; the time since is the time between two programs,
    // not the board's: a report a little late (a loaded machine) is not taken for a late board.
    QTest::newRow("the run before's last report does not time the board")
        << 1000
        << QStringList{u"0 request"_s, u"500 request"_s,  u"510 report"_s,  u"520 handover"_s,
                       u"3000 next"_s, u"3000 request"_s, u"3400 report"_s, u"3410 delay"_s}
        << QStringList{u"owed 0"_s, u"owed 0 1"_s, u"answers 0 after 0; owed 1"_s, u"handed 500"_s,
                       u"owed 0"_s, u"owed 0 1"_s, u"drained 0; owed 1"_s,         u"delay 400"_s};

    // Every answer at once, then nothing: a request 3 s old with no report is no late answer,
    // so the job asks again as it always did.
    QTest::newRow("a board that answers at once and goes silent is silent")
        << 3000
        << QStringList{u"0 request"_s, u"20 report"_s, u"100 request"_s, u"3100 answering"_s}
        << QStringList{u"owed 0"_s, u"answers 0 after 0; owed"_s, u"owed 1"_s, u"silent"_s};
}

void LedgerTest::stepByStep()
{
    QFETCH(int, quietMs);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, after);
    QCOMPARE(after.size(), steps.size());
    constexpr qint64 HorizonMs = 20000;
    auto ledger = std::make_unique<RequestLedger>(HorizonMs, quietMs);
    RequestLedger::Handover handed;
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const QStringList words = steps.at(i).split(u' ');
        const qint64 at = words.at(0).toLongLong();
        const QString &verb = words.at(1);
        QString said;
        if (verb == u"request") {
            ledger->requestSent(at);
        } else if (verb == u"value") {
            ledger->lineSent(at);
        } else if (verb == u"bytes") {
            ledger->bytesArrived(at);
        } else if (verb == u"report") {
            ledger->bytesArrived(at);
            said = answerText(ledger->reportArrived(at)) + QStringLiteral("; ");
        } else if (verb == u"quiet") {
            ledger->writeOffAfterQuietSpell(at);
        } else if (verb == u"noword") {
            ledger->readGotNoWord(words.at(2).toULongLong());
        } else if (verb == u"lost") {
            ledger->deviceLost();
        } else if (verb == u"answering") {
            said = ledger->isAnswering(at) ? QStringLiteral("answering (%1)")
                                                 .arg(ledger->owedBefore(ledger->nextNumber(), at))
                                           : QStringLiteral("silent");
        } else if (verb == u"delay") {
            said = QStringLiteral("delay %1").arg(ledger->delayMs());
        } else if (verb == u"handover") {
            handed = ledger->handover(at, at);
            said = handoverText(handed);
        } else if (verb == u"next") {
            ledger = std::make_unique<RequestLedger>(HorizonMs, quietMs);
            ledger->inherit(handed, at, at);
        } else {
            QFAIL(qPrintable(QStringLiteral("no such step: ") + steps.at(i)));
        }
        if (verb != u"answering" && verb != u"delay" && verb != u"handover")
            said += owedText(*ledger, at);
        QVERIFY2(
            said == after.at(i),
            qPrintable(
                QStringLiteral("after \"%1\": %2, not %3").arg(steps.at(i), said, after.at(i))));
    }
}

QTEST_GUILESS_MAIN(LedgerTest)
#include "tst_ledger.moc"

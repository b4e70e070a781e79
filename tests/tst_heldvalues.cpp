// SPDX-License-Identifier: GPL-3.0-or-later
#include "heldvalues.h"

#include <QTest>

using namespace Protocol;

namespace {

// Checks how a controller's report is merged with values sent around the time it was requested.
// Each table row lists sends with their line counts, the line count of the request and the
// reported values. The test replays the sends into a HeldValues, merges the report and compares
// both the merged values and the positions kept. The rows fix a strict rule: a send outlives the
// report only when its line count is greater than the request's. A separate test covers a new
// connection, which forgets what was sent but not the values themselves.
constexpr int PitchP = 0, RollP = 3, RollPower = 7;

struct Sent
{
    int position;
    qint32 wire;
    quint64 lineCount;
};

// Positions not named in the changes hold 100, so valuesWith({}) is the plain baseline the test
// starts from.
WireValues valuesWith(const QList<QPair<int, qint32>> &changes)
{
    WireValues values{};
    values.fill(100);
    for (const auto &[position, value] : changes)
        values[position] = value;
    return values;
}

} // namespace

Q_DECLARE_METATYPE(QList<Sent>)

class HeldValuesTest : public QObject
{
    Q_OBJECT

private slots:
    void reportMergesWithWhatWasSent_data();
    void reportMergesWithWhatWasSent();
    void aNewConnectionHasSentNothing();
};

void HeldValuesTest::reportMergesWithWhatWasSent_data()
{
    QTest::addColumn<QList<Sent>>("sent");
    QTest::addColumn<quint64>("requestSentAt");
    QTest::addColumn<WireValues>("reported");
    QTest::addColumn<WireValues>("held");
    QTest::addColumn<QList<int>>("kept");
    const WireValues report = valuesWith({{RollP, 18000}});
    QTest::newRow("nothing sent: the report")
        << QList<Sent>{} << quint64(0) << report << report << QList<int>{};
    QTest::newRow("sent before the request: the report")
        << QList<Sent>{{RollP, 25000, 3}} << quint64(4) << report << report << QList<int>{};
    QTest::newRow("sent with the request's line count: the report")
        << QList<Sent>{{RollP, 25000, 4}} << quint64(4) << report << report << QList<int>{};
    QTest::newRow("sent after the request: the value sent")
        << QList<Sent>{{RollP, 25000, 5}} << quint64(4) << report << valuesWith({{RollP, 25000}})
        << QList<int>{RollP};
    QTest::newRow("before and after: only the later kept")
        << QList<Sent>{{PitchP, 1, 2}, {RollPower, 2, 6}} << quint64(4) << report
        << valuesWith({{RollP, 18000}, {RollPower, 2}}) << QList<int>{RollPower};
    // The last send of a position decides: line count 9 is after 4, so 2 is held and RollP is
    // listed once.
    QTest::newRow("sent twice, the last after: kept")
        << QList<Sent>{{RollP, 1, 2}, {RollP, 2, 9}} << quint64(4) << report
        << valuesWith({{RollP, 2}}) << QList<int>{RollP};
    QTest::newRow("sent twice, both before: the report")
        << QList<Sent>{{RollP, 1, 2}, {RollP, 2, 3}} << quint64(4) << report << report
        << QList<int>{};
    QTest::newRow("kept in report order")
        << QList<Sent>{{RollPower, 7, 8}, {PitchP, 9, 9}} << quint64(4) << report
        << valuesWith({{RollP, 18000}, {RollPower, 7}, {PitchP, 9}})
        << QList<int>{PitchP, RollPower};
}

void HeldValuesTest::reportMergesWithWhatWasSent()
{
    QFETCH(QList<Sent>, sent);
    QFETCH(quint64, requestSentAt);
    QFETCH(WireValues, reported);
    QFETCH(WireValues, held);
    QFETCH(QList<int>, kept);
    HeldValues values;
    values.take(valuesWith({}));
    for (const Sent &value : sent)
        values.sent(value.position, value.wire, value.lineCount);
    const HeldValues::Merge merge = values.merged(reported, requestSentAt);
    QCOMPARE(merge.values, held);
    QCOMPARE(merge.kept, kept);
    // sentAfter() has to name the same positions as the merge, in the same order.
    QCOMPARE(values.sentAfter(requestSentAt), kept);
    values.take(merge.values);
    QCOMPARE(values.values(), held);
}

void HeldValuesTest::aNewConnectionHasSentNothing()
{
    HeldValues values;
    // Line count 7 is greater than the 0 asked for below, so only startConnection() can empty that
    // list.
    values.sent(RollP, 25000, 7);
    values.startConnection();
    QCOMPARE(values.sentAfter(0), QList<int>{});
    QCOMPARE(values[RollP], 25000);
}

QTEST_GUILESS_MAIN(HeldValuesTest)
#include "tst_heldvalues.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
#include "connectionphase.h"

#include <QTest>

using Phase = ConnectionPhase::Phase;
using Event = ConnectionPhase::Event;

// Checks the phase rules of ConnectionPhase from two sides. A hand-written table of moves and
// non-moves is run through take() and next(), and then the class's own transitions() list is
// walked row by row. Both tests get their starting phase from reached(), which plays real events,
// so they also depend on the moves out of Disconnected and Connecting. The metatype declarations
// let phases and events travel as columns of the QTest data rows.
Q_DECLARE_METATYPE(Phase)
Q_DECLARE_METATYPE(Event)

namespace {

// A connection brought to `phase` by events of the table only.
ConnectionPhase reached(Phase phase)
{
    ConnectionPhase connection;
    // No phase needs more than two events, because NoAnswer, Garbled and Ready are each one step
    // from Connecting. A new phase needs its own way here before a row can start from it.
    const QList<Event> way = [phase]() -> QList<Event> {
        switch (phase) {
        case Phase::Disconnected:
            return {};
        case Phase::Connecting:
            return {Event::Opened};
        case Phase::NoAnswer:
            return {Event::Opened, Event::ReadUnanswered};
        case Phase::Garbled:
            return {Event::Opened, Event::ReadGarbled};
        case Phase::Ready:
            return {Event::Opened, Event::ReportTaken};
        }
        // A value outside the cases gets no events, so the connection comes back as it was
        // constructed.
        return {};
    }();
    // The result of take() is dropped here; a step that fails to move shows up as a wrong phase in
    // the caller.
    for (const Event event : way)
        connection.take(event);
    return connection;
}

} // namespace

class ConnectionPhaseTest : public QObject
{
    Q_OBJECT

private slots:
    void eventMovesThePhase_data();
    void eventMovesThePhase();
    void everyTransitionIsInTheTable();
};

void ConnectionPhaseTest::eventMovesThePhase_data()
{
    QTest::addColumn<Phase>("from");
    QTest::addColumn<Event>("event");
    QTest::addColumn<Phase>("to");
    QTest::newRow("opening connects") << Phase::Disconnected << Event::Opened << Phase::Connecting;
    QTest::newRow("a report connects") << Phase::Connecting << Event::ReportTaken << Phase::Ready;
    QTest::newRow("no report: no answer")
        << Phase::Connecting << Event::ReadUnanswered << Phase::NoAnswer;
    QTest::newRow("only garbage: garbled")
        << Phase::Connecting << Event::ReadGarbled << Phase::Garbled;
    QTest::newRow("read after no answer connects again")
        << Phase::NoAnswer << Event::ReadAsked << Phase::Connecting;
    QTest::newRow("read after garbage connects again")
        << Phase::Garbled << Event::ReadAsked << Phase::Connecting;
    QTest::newRow("a late report after no answer")
        << Phase::NoAnswer << Event::ReportTaken << Phase::Ready;
    QTest::newRow("a late report after garbage")
        << Phase::Garbled << Event::ReportTaken << Phase::Ready;
    QTest::newRow("garbage after no answer")
        << Phase::NoAnswer << Event::ReadGarbled << Phase::Garbled;
    QTest::newRow("silence after garbage")
        << Phase::Garbled << Event::ReadUnanswered << Phase::NoAnswer;
    // Rows whose two phases are equal are expected non-moves: take() must return false for them.
    QTest::newRow("a read unanswered leaves ready")
        << Phase::Ready << Event::ReadUnanswered << Phase::Ready;
    QTest::newRow("garbage leaves ready") << Phase::Ready << Event::ReadGarbled << Phase::Ready;
    QTest::newRow("a read asked leaves ready") << Phase::Ready << Event::ReadAsked << Phase::Ready;
    QTest::newRow("a read asked leaves connecting")
        << Phase::Connecting << Event::ReadAsked << Phase::Connecting;
    QTest::newRow("opening again leaves ready") << Phase::Ready << Event::Opened << Phase::Ready;
    QTest::newRow("nothing but opening leaves disconnected")
        << Phase::Disconnected << Event::ReportTaken << Phase::Disconnected;
    QTest::newRow("closing while connecting")
        << Phase::Connecting << Event::Closed << Phase::Disconnected;
    QTest::newRow("closing after no answer")
        << Phase::NoAnswer << Event::Closed << Phase::Disconnected;
    QTest::newRow("closing after garbage")
        << Phase::Garbled << Event::Closed << Phase::Disconnected;
    QTest::newRow("closing when ready") << Phase::Ready << Event::Closed << Phase::Disconnected;
}

void ConnectionPhaseTest::eventMovesThePhase()
{
    QFETCH(Phase, from);
    QFETCH(Event, event);
    QFETCH(Phase, to);
    ConnectionPhase connection = reached(from);
    // Checked before the event, so that a broken way in reached() is not mistaken for a fault of
    // the row's own move.
    QCOMPARE(connection.phase(), from);
    // take() tells whether the phase changed: true for Connecting with ReportTaken, false for
    // Ready with ReadAsked.
    QCOMPARE(connection.take(event), from != to);
    QCOMPARE(connection.phase(), to);
    // next() works from the pair alone, without an object, and must agree with what take() did.
    QCOMPARE(ConnectionPhase::next(from, event), to);
    // NoAnswer and Garbled still count as connected.
    QCOMPARE(connection.isConnected(), to != Phase::Disconnected);
}

// Each move the table names happens, and no pair is named twice.
void ConnectionPhaseTest::everyTransitionIsInTheTable()
{
    const QList<ConnectionPhase::Transition> &table = ConnectionPhase::transitions();
    for (qsizetype row = 0; row < table.size(); ++row) {
        QVERIFY(table[row].from != table[row].to);
        // Starting at row + 1 compares each pair of rows once and no row with itself.
        for (qsizetype other = row + 1; other < table.size(); ++other)
            QVERIFY(table[row].from != table[other].from || table[row].event != table[other].event);
        // A fresh connection for each row keeps the phase left by one row out of the next.
        ConnectionPhase connection = reached(table[row].from);
        QVERIFY(connection.take(table[row].event));
        QCOMPARE(connection.phase(), table[row].to);
    }
}

QTEST_GUILESS_MAIN(ConnectionPhaseTest)
#include "tst_connectionphase.moc"

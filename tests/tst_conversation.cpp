// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandlines.h"
#include "conversation.h"
#include "testdata.h"

#include <QTest>

using namespace Protocol;

// Checks how text from the device is understood, from raw pieces to parameter values. ReplyFramer
// gathers incoming bytes into single replies, interpretReply classifies one such reply, and
// answerTo or acknowledgementFor gives the word that goes back. Reports are also built with
// reportLine and read again. The tests with a _data partner run once per table row and share no
// state, since each builds its own framer or reply.
Q_DECLARE_METATYPE(Protocol::ReplyKind)

class ConversationTest : public QObject
{
    Q_OBJECT

private slots:
    void interpretsChunks_data();
    void interpretsChunks();
    void reportCarriesBothUnits();
    void reportLineRoundTrips();
    void acknowledgementsOfCommandWords_data();
    void acknowledgementsOfCommandWords();
    void framerGathersPieces_data();
    void framerGathersPieces();
    void framerCutsEndlessGarbage();
};

void ConversationTest::interpretsChunks_data()
{
    QTest::addColumn<QByteArray>("chunk");
    QTest::addColumn<ReplyKind>("kind");
    QTest::addColumn<bool>("validReport");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("unreadableParts");

    QTest::newRow("report") << TestData::standardReport << ReplyKind::ParameterReport << true
                            << QByteArray() << 0;
    // The kind and the validity are separate verdicts: fifteen values and a marker of 101 still
    // make a ParameterReport, but isValidReport is false. No part counts as unreadable, because
    // 101 is a readable number.
    QTest::newRow("report, marker 101") << QByteArray("1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 101\n")
                                        << ReplyKind::ParameterReport << false << QByteArray() << 0;
    // "20000.0" and "1.2e4" are the two unreadable parts, yet the report stays valid, so a caller
    // must look at unreadableParts as well as isValidReport.
    QTest::newRow("report with a float gain")
        << QByteArray("20000.0 290 1.2e4 18000 310 10000 120 110 -45 45 -30 30 -300 500 7 100\n")
        << ReplyKind::ParameterReport << true << QByteArray() << 2;
    // The answer carries a space before its line feed, and no carriage return even though the
    // chunk had one. The comparison is byte for byte.
    QTest::newRow("VMGC asks for VMAC")
        << QByteArray("VMGC\r\n") << ReplyKind::VmgcAck << false << QByteArray("VMAC \n") << 0;
    QTest::newRow("VMAC asks for VMC")
        << QByteArray("VMAC\n") << ReplyKind::VmacAck << false << QByteArray("VMC \n") << 0;
    QTest::newRow("VMC ends it") << QByteArray("VMC\r\n") << ReplyKind::VmcAck << false
                                 << QByteArray() << 0;
    // interpretReply takes one reply at a time and does not split a chunk; that is the framer's
    // part, so two words together are Unrecognised.
    QTest::newRow("two acks in one chunk")
        << QByteArray("VMGC\nVMAC\n") << ReplyKind::Unrecognised << false << QByteArray() << 0;
    QTest::newRow("ack without line end")
        << QByteArray("VMC") << ReplyKind::Unrecognised << false << QByteArray() << 0;
    QTest::newRow("lower case") << QByteArray("vmc\n") << ReplyKind::Unrecognised << false
                                << QByteArray() << 0;
    QTest::newRow("empty") << QByteArray() << ReplyKind::Unrecognised << false << QByteArray() << 0;
}

void ConversationTest::interpretsChunks()
{
    // The names and types here must match the columns added in the _data method, or QtTest aborts
    // at run time.
    QFETCH(QByteArray, chunk);
    QFETCH(ReplyKind, kind);
    QFETCH(bool, validReport);
    QFETCH(QByteArray, answer);
    QFETCH(int, unreadableParts);
    const Reply reply = interpretReply(chunk);
    QCOMPARE(reply.kind, kind);
    QCOMPARE(reply.isValidReport(), validReport);
    QCOMPARE(answerTo(reply.kind), answer);
    QCOMPARE(reply.unreadableParts().size(), unreadableParts);
}

// The scale depends on the position: 20000 becomes 20.0 and 310 becomes 0.31 (a thousandth), while
// -300 at position 12 becomes -3.0 (a hundredth).
void ConversationTest::reportCarriesBothUnits()
{
    const Reply reply = interpretReply(TestData::standardReport);
    QCOMPARE(reply.wireValues()[0], 20000);
    QCOMPARE(reply.wireValues()[4], 310);
    QCOMPARE(reply.wireValues()[12], -300);
    const auto box = [&reply](int position) {
        return toBoxValue(parameterTable()[position], reply.wireValues()[position]);
    };
    QCOMPARE(box(0), 20.0);
    QCOMPARE(box(4), 0.31);
    QCOMPARE(box(12), -3.0);
}

void ConversationTest::reportLineRoundTrips()
{
    // No two values are alike, so swapped positions would show, and the negative ones check that
    // signs survive both directions.
    const WireValues values = {1, 2, 3, 4, 5, 6, 7, 8, -9, 10, -11, 12, -8000, 8000, 50};
    const QByteArray line = reportLine(values, "\r\n");
    // The marker 100 follows the last value, so the line ends in "50 100" and the requested line
    // end.
    QVERIFY(line.endsWith(" 100\r\n"));
    const Reply reply = interpretReply(line);
    QVERIFY(reply.isValidReport());
    QCOMPARE(reply.wireValues(), values);
    QCOMPARE(interpretReply(reportLine(values, "\n")).wireValues(), values);
}

void ConversationTest::acknowledgementsOfCommandWords_data()
{
    QTest::addColumn<QByteArray>("word");
    QTest::addColumn<QByteArray>("acknowledgement");
    QTest::newRow("VMGC") << QByteArray("VMGC") << QByteArray("VMGC");
    QTest::newRow("VMAC") << QByteArray("VMAC") << QByteArray("VMAC");
    QTest::newRow("VMC") << QByteArray("VMC") << QByteArray("VMC");
    // An empty result means no acknowledgement word is expected.
    QTest::newRow("VMR is answered by a report") << QByteArray("VMR") << QByteArray();
    QTest::newRow("VMW") << QByteArray("VMW") << QByteArray();
}

void ConversationTest::acknowledgementsOfCommandWords()
{
    QFETCH(QByteArray, word);
    QFETCH(QByteArray, acknowledgement);
    QCOMPARE(acknowledgementFor(word), acknowledgement);
}

void ConversationTest::framerGathersPieces_data()
{
    QTest::addColumn<QByteArrayList>("pieces");
    QTest::addColumn<QByteArrayList>("replies");
    const QByteArray report = TestData::standardReport;
    QTest::newRow("whole report") << QByteArrayList{report} << QByteArrayList{report};
    // Bytes 0 to 9, 10 to 39 and the rest join to exactly the original report; the cuts fall
    // without regard to value borders.
    QTest::newRow("report in three pieces")
        << QByteArrayList{report.left(10), report.mid(10, 30), report.mid(40)}
        << QByteArrayList{report};
    QTest::newRow("ack then report in one piece")
        << QByteArrayList{"VMC\r\n" + report} << QByteArrayList{"VMC\r\n", report};
    // The last two bytes give way to a space, which alone lets the report out, and the space stays
    // on the reply.
    QTest::newRow("report without line end, then quiet")
        << QByteArrayList{report.left(report.size() - 2) + ' '}
        << QByteArrayList{report.left(report.size() - 2) + ' '};
    QTest::newRow("unfinished report waits") << QByteArrayList{report.left(30)} << QByteArrayList{};
    QTest::newRow("ack without line end, then quiet")
        << QByteArrayList{"VMC "} << QByteArrayList{"VMC "};
    // The marker after the last space is replaced by "10O", with a letter O, and no line end
    // follows.
    const QByteArray lostEnd = report.left(report.lastIndexOf(' ')) + " 10O";
    // The pause closes the garbled line with a line feed of the framer's own, so the next report
    // is not glued to it.
    QTest::newRow("a garbled marker that took the line end, then a pause")
        << QByteArrayList{lostEnd, "<pause>", report} << QByteArrayList{lostEnd + '\n', report};
    // Here the pause must not close anything: the marker is still incomplete, and the last three
    // bytes complete the same report.
    QTest::newRow("a report cut in its marker waits over a pause")
        << QByteArrayList{report.left(report.size() - 3), "<pause>", report.right(3)}
        << QByteArrayList{report};
}

void ConversationTest::framerGathersPieces()
{
    QFETCH(QByteArrayList, pieces);
    QFETCH(QByteArrayList, replies);
    ReplyFramer framer;
    QByteArrayList taken;
    for (const QByteArray &piece : pieces) {
        // The marker piece is not fed as bytes. A reply that the pause completes is taken after
        // the next piece, so a row should not end on a pause.
        if (piece == "<pause>") {
            framer.startAfterPause();
            continue;
        }
        framer.append(piece);
        // One piece can complete several replies, so they are taken until the framer has none
        // left.
        while (const std::optional<QByteArray> reply = framer.takeReply())
            taken.append(*reply);
    }
    QCOMPARE(taken, replies);
}

void ConversationTest::framerCutsEndlessGarbage()
{
    ReplyFramer framer;
    // This feeds 1,024,000 bytes without a line end, and no reply may come of them.
    for (int i = 0; i < 1000; ++i)
        framer.append(QByteArray(1024, 'x'));
    QVERIFY(!framer.takeReply());
    // The line feed ends the garbage, which comes out as a reply of its own; the report behind it
    // is therefore the second one taken.
    framer.append("\n" + TestData::standardReport);
    QVERIFY(framer.takeReply().has_value());
    const std::optional<QByteArray> report = framer.takeReply();
    QVERIFY(report);
    QVERIFY(interpretReply(*report).isValidReport());
}

QTEST_APPLESS_MAIN(ConversationTest)
#include "tst_conversation.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
// What one program keeps of a device over its connections, and what the device's note hands to
// the next program: a small step language, one step a string.
//
//   "connect"                    a connection opens, no note
//   "connect note <record>"      ... the device's note holds <record>
//   "send p<n>=<v>"              a value goes out
//   "report"                     a report of what the device holds (the steps' board)
//   "board p<n>=<v>"             the device changes by itself (a restart, another program)
//   "write-sent"                 a write to flash of what is held goes out
//   "write"                      ... and is confirmed
//
// A record is "held=<values> flash=<values> sent=<positions>", each part left out when it is
// not known; values are "base" or changes from it ("p3=25"), "p3=?" where flash is not known.
// The table says what is marked as not in flash at the end ("3:18>25", "3:?") and the record.
#include "devicememory.h"
#include "owedanswersnote.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Protocol;
using namespace Qt::Literals::StringLiterals;

namespace {

// Plays short scripts of connections, sends, reports and flash writes against DeviceMemory and
// compares what it then knows as text. Program stands for both ends, the program's values and the
// device's board, and passes events on in the order the memory expects. The text helpers turn rows
// into records and records back into one fixed spelling, so string comparison is enough. The later
// tests put the same records through OwedAnswersNote and a real file in a temporary folder.
WireValues base()
{
    WireValues values{};
    for (int position = 0; position < ParameterCount; ++position)
        values[position] = 10 + position;
    // Position 3 leaves the row 10, 11, 12, 13 and holds 18, hence marks such as "3:18>25". The
    // note lines in theNoteCarriesTheRecord_data spell out these values, so they must change
    // together.
    values[3] = 18;
    return values;
}

// "p3=25,p5=?" over the base; unknown positions are none.
DeviceRecord::KnownValues knownFrom(const QString &text)
{
    DeviceRecord::KnownValues known = DeviceRecord::allKnown(base());
    if (text == u"base")
        return known;
    for (const QString &change : text.split(u',')) {
        // The pattern is anchored at both ends, so a stray character fails the match. It does not
        // limit the position, which must stay below ParameterCount.
        const QRegularExpressionMatch match =
            QRegularExpression(u"^p(\\d+)=(\\?|-?\\d+)$"_s).match(change);
        // A mistyped row stops the whole run instead of quietly testing something else.
        if (!match.hasMatch())
            qFatal("not a change: %s", qPrintable(change));
        const int position = match.captured(1).toInt();
        if (match.captured(2) == u"?")
            known[position].reset();
        else
            known[position] = match.captured(2).toInt();
    }
    return known;
}

// WireValues has no way to say "not known", so a "?" would turn into 0 here; use it in flash
// parts, not in held ones.
WireValues valuesFrom(const QString &text)
{
    WireValues values{};
    const DeviceRecord::KnownValues known = knownFrom(text);
    for (int position = 0; position < ParameterCount; ++position)
        values[position] = known[position].value_or(0);
    return values;
}

// The reverse of knownFrom. Changes come out in rising position, so an expected record must be
// written that way too: "p3=30,p5=40", not the other way round.
QString knownText(const DeviceRecord::KnownValues &known)
{
    const WireValues from = base();
    QStringList changes;
    for (int position = 0; position < ParameterCount; ++position) {
        if (!known[position])
            changes.append(u"p%1=?"_s.arg(position));
        else if (*known[position] != from[position])
            changes.append(u"p%1=%2"_s.arg(position).arg(*known[position]));
    }
    return changes.isEmpty() ? u"base"_s : changes.join(u',');
}

DeviceRecord recordFrom(const QString &text)
{
    DeviceRecord record;
    for (const QString &part : text.split(u' ', Qt::SkipEmptyParts)) {
        // Takes all that follows the first equals sign, so "held=p3=25" gives "p3=25" and the
        // inner sign survives.
        const QString value = part.section(u'=', 1);
        if (part.startsWith(u"held="))
            record.held = valuesFrom(value);
        else if (part.startsWith(u"flash="))
            record.flash = knownFrom(value);
        else if (part.startsWith(u"sent="))
            for (const QString &position : value.split(u','))
                record.sentUnreported.append(position.toInt());
    }
    return record;
}

// The parts come in the fixed order held, flash, sent, and an absent part leaves no trace. An
// empty record therefore gives an empty string.
QString recordText(const DeviceRecord &record)
{
    QStringList parts;
    if (record.held)
        parts.append(u"held="_s + knownText(DeviceRecord::allKnown(*record.held)));
    if (record.flash)
        parts.append(u"flash="_s + knownText(*record.flash));
    if (!record.sentUnreported.isEmpty()) {
        QStringList positions;
        for (const int position : record.sentUnreported)
            positions.append(QString::number(position));
        parts.append(u"sent="_s + positions.join(u','));
    }
    return parts.join(u' ');
}

QString marksText(const FlashState &flash, const WireValues &held)
{
    QStringList marks;
    // The old value is printed only where flash is known: "3:18>25" for 18 in flash and 25 held,
    // but "3:?" when there is no old value to rely on.
    for (const Profiles::ValueChange &change : flash.notInFlash(held))
        marks.append(flash.isKnown(change.position)
                         ? u"%1:%2>%3"_s.arg(change.position).arg(change.from).arg(change.to)
                         : u"%1:?"_s.arg(change.position));
    return marks.join(u' ');
}

// The program's side: what it holds, and whether this connection has had its report.
struct Program
{
    DeviceMemory memory;
    WireValues held = base();
    // What the device holds now. A connect step leaves it alone, so a restart has to be played
    // with board steps.
    WireValues board = base();
    bool reported = false;

    void step(const QString &text)
    {
        const QString verb = text.section(u' ', 0, 0);
        const QString rest = text.section(u' ', 1);
        if (verb == u"connect") {
            // For "connect note held=base" the rest is "note held=base", and cutting its first
            // word leaves the record. A plain "connect" leaves an empty text and so an empty
            // record.
            memory.connectionStarted(recordFrom(rest.section(u' ', 1)));
            reported = false;
        } else if (verb == u"send" || verb == u"board") {
            const QString change = rest;
            // "p3=25" is cut to "p3" and then to "3", giving position 3.
            const int position = change.section(u'=', 0, 0).mid(1).toInt();
            const qint32 wire = change.section(u'=', 1).toInt();
            board[position] = wire;
            // Both verbs change the board, but a board step tells neither held nor the memory. The
            // difference comes to light at the next report.
            if (verb == u"send") {
                held[position] = wire;
                // held already contains the new value at this point. The flag tells the memory
                // whether the value went out before this connection's first report, when the flash
                // value under it had not been seen yet.
                memory.sent(position, held, reported);
            }
        } else if (verb == u"report") {
            // firstReport runs once per connection and before took, while the memory still has
            // what was held earlier to set against the board.
            if (!reported)
                memory.firstReport(board);
            held = board;
            memory.took(held);
            reported = true;
        } else if (verb == u"write-sent") {
            memory.writeSent(held);
        } else if (verb == u"write") {
            // The confirmed values enter flash first, and then the waiting state is ended.
            memory.flash().written(held);
            memory.writeEnded();
        } else {
            qFatal("unknown step: %s", qPrintable(text));
        }
    }
};

} // namespace

class DeviceMemoryTest : public QObject
{
    Q_OBJECT

private slots:
    void flashIsLearntAndHandedOn_data();
    void flashIsLearntAndHandedOn();
    void theNoteCarriesTheRecord_data();
    void theNoteCarriesTheRecord();
    void nothingOwedNothingKnownLeavesNoNote();
};

void DeviceMemoryTest::flashIsLearntAndHandedOn_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("marks");
    QTest::addColumn<QString>("record");

    QTest::newRow("the first report is flash")
        << QStringList{u"connect"_s, u"report"_s} << QString() << u"held=base flash=base"_s;
    QTest::newRow("a value sent after it is not in flash")
        << QStringList{u"connect"_s, u"report"_s, u"send p3=25"_s} << u"3:18>25"_s
        << u"held=p3=25 flash=base"_s;
    // The report shows 25, but that may be just the value sent a moment before, so it says nothing
    // about flash at position 3.
    QTest::newRow("sent before the first report: not known in flash")
        << QStringList{u"connect"_s, u"send p3=25"_s, u"report"_s} << u"3:?"_s
        << u"held=p3=25 flash=p3=?"_s;
    // Without a report there are no held or flash parts, and no marks either, although the program
    // itself holds 25.
    QTest::newRow("before any report the record says what was sent")
        << QStringList{u"connect"_s, u"send p3=25"_s} << QString() << u"sent=3"_s;
    // The second report shows 25, as held before, so the device has kept its values and 18 remains
    // the flash value.
    QTest::newRow("a reconnect that shows what was held keeps flash")
        << QStringList{u"connect"_s, u"report"_s, u"send p3=25"_s, u"connect"_s, u"report"_s}
        << u"3:18>25"_s << u"held=p3=25 flash=base"_s;
    // The memory held 25 but the board shows 18. The mismatch means the old knowledge no longer
    // applies, and the report becomes flash.
    QTest::newRow("a reconnect that shows something else takes it as flash")
        << QStringList{u"connect"_s,     u"report"_s,  u"send p3=25"_s,
                       u"board p3=18"_s, u"connect"_s, u"report"_s}
        << QString() << u"held=base flash=base"_s;
    // The middle connection ends without a report and must not wipe what the third one compares
    // with.
    QTest::newRow("a connection with no report keeps what was known for the next")
        << QStringList{u"connect"_s, u"report"_s,  u"send p3=25"_s,
                       u"connect"_s, u"connect"_s, u"report"_s}
        << u"3:18>25"_s << u"held=p3=25 flash=base"_s;
    QTest::newRow("a confirmed write is flash")
        << QStringList{u"connect"_s, u"report"_s, u"send p3=25"_s, u"write-sent"_s, u"write"_s}
        << QString() << u"held=p3=25 flash=p3=25"_s;
    // Marks and record differ on purpose: the write may or may not have happened, so the record
    // gives up position 3, while the running program still shows the last known 18.
    QTest::newRow("while a write waits, the note does not know what it would change")
        << QStringList{u"connect"_s, u"report"_s, u"send p3=25"_s, u"write-sent"_s} << u"3:18>25"_s
        << u"held=p3=25 flash=p3=?"_s;
    QTest::newRow("another program left the device as noted: its flash holds")
        << QStringList{u"board p3=25"_s, u"connect note held=p3=25 flash=base"_s, u"report"_s}
        << u"3:18>25"_s << u"held=p3=25 flash=base"_s;
    // The note says 25 was held, the board shows 18, and so the report replaces the noted flash.
    QTest::newRow("the device restarted after the note: the report is flash")
        << QStringList{u"connect note held=p3=25 flash=base"_s, u"report"_s} << QString()
        << u"held=base flash=base"_s;
    QTest::newRow("another program sent before its first report: not known in flash")
        << QStringList{u"board p3=25"_s, u"connect note sent=3"_s, u"report"_s} << u"3:?"_s
        << u"held=p3=25 flash=p3=?"_s;
    // Position 3 is listed as sent, so the noted 25 is not certain to have arrived; a report of 18
    // is accepted, and the sent list is empty afterwards.
    QTest::newRow("a noted value sent since may or may not be taken")
        << QStringList{u"connect note held=p3=25 flash=base sent=3"_s, u"report"_s} << QString()
        << u"held=base flash=base"_s;
    QTest::newRow("flash the note did not know stays not known")
        << QStringList{u"connect note held=base flash=p5=?"_s, u"report"_s} << u"5:?"_s
        << u"held=base flash=p5=?"_s;
    // The memory alone would say flash 18; the note says 25, and it wins, so no mark remains.
    QTest::newRow("the note is newer than this program's memory")
        << QStringList{u"connect"_s, u"report"_s, u"send p3=25"_s,
                       u"connect note held=p3=25 flash=p3=25"_s, u"report"_s}
        << QString() << u"held=p3=25 flash=p3=25"_s;
    // held stays as noted, without the 40, because no report has confirmed it; position 5 is
    // listed as sent instead.
    QTest::newRow("a value this program sends before its first report joins the note's")
        << QStringList{u"connect note held=base flash=base"_s, u"send p5=40"_s} << QString()
        << u"held=base flash=base sent=5"_s;
    // Position 3 shows 30 where the note held 13 plus the base change to 18, that is 18, so the
    // report is taken as flash there. Position 5 was sent before the report, so its 40 proves
    // nothing and flash stays "?".
    QTest::newRow("... and is not known in flash when the device shows another")
        << QStringList{u"board p3=30"_s, u"connect note held=base flash=base"_s, u"send p5=40"_s,
                       u"report"_s}
        << u"5:?"_s << u"held=p3=30,p5=40 flash=p3=30,p5=?"_s;
}

void DeviceMemoryTest::flashIsLearntAndHandedOn()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, marks);
    QFETCH(QString, record);
    Program program;
    for (const QString &step : std::as_const(steps))
        program.step(step);
    // The marks compare flash with what the program holds, not with the board.
    QCOMPARE(marksText(program.memory.flash(), program.held), marks);
    QCOMPARE(recordText(program.memory.record()), record);
}

void DeviceMemoryTest::theNoteCarriesTheRecord_data()
{
    QTest::addColumn<QByteArray>("note");
    QTest::addColumn<QString>("record");
    QTest::addColumn<int>("owed");
    const QByteArray held = "held 10 11 12 25 14 15 16 17 18 19 20 21 22 23 24\n";
    // Fifteen fields, one per position. The fourth is the base value 18 and the sixth is "?",
    // which reads back as "p5=?"; in the held line the fourth is 25, giving "p3=25".
    const QByteArray flash = "flash 10 11 12 18 14 ? 16 17 18 19 20 21 22 23 24\n";
    QTest::newRow("held, flash and sent") << QByteArray("1000\n" + held + flash + "sent 3 5\n")
                                          << u"held=p3=25 flash=p5=? sent=3,5"_s << 1;
    QTest::newRow("a record with nothing owed")
        << QByteArray(held + flash) << u"held=p3=25 flash=p5=?"_s << 0;
    // The two bare numbers count as owed answers; the delay line does not.
    QTest::newRow("an earlier version's note: owed, no record")
        << QByteArray("1000\n2000\ndelay 6500\n") << QString() << 2;
    // An empty line still counts as one owed answer.
    QTest::newRow("an earlier version's note without times still owes one")
        << QByteArray("\n") << QString() << 1;
    QTest::newRow("lines it does not know are read past")
        << QByteArray("1000\nsomething new 1 2\n" + held) << u"held=p3=25"_s << 1;
    // Three and sixteen values are both refused whole, not cut or filled up, and the well-formed
    // flash line after them still counts.
    QTest::newRow("values of another table's size are no values")
        << QByteArray("held 1 2 3\nflash 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n" + flash)
        << u"flash=p5=?"_s << 0;
}

void DeviceMemoryTest::theNoteCarriesTheRecord()
{
    QFETCH(QByteArray, note);
    QFETCH(QString, record);
    QFETCH(int, owed);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    OwedAnswersNote left(folder.path(), u"usb-Gimbal_A"_s);
    QFile file(left.fileName());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(note);
    // Closing writes out the buffered bytes before the note is read through its own path.
    file.close();
    QCOMPARE(recordText(left.readRecord()), record);
    const RequestLedger::Handover handover = left.read(5000);
    QCOMPARE(handover.owed.size(), owed);
    // Written again, it reads the same.
    left.write(handover, left.readRecord());
    // The second pass shows that write loses neither the record nor the number of owed answers,
    // whatever form the hand-written note had.
    QCOMPARE(recordText(left.readRecord()), record);
    QCOMPARE(left.read(5000).owed.size(), owed);
}

void DeviceMemoryTest::nothingOwedNothingKnownLeavesNoNote()
{
    QTemporaryDir folder;
    OwedAnswersNote note(folder.path(), u"usb-Gimbal_A"_s);
    // Nothing is owed here, but a known record alone is reason enough to keep the note.
    note.write({}, recordFrom(u"held=base flash=base"_s));
    QVERIFY(note.isLeft());
    // With neither owed answers nor a record, write has to remove the note left by the call
    // before.
    note.write({}, {});
    QVERIFY(!note.isLeft());
}

QTEST_MAIN(DeviceMemoryTest)
#include "tst_devicememory.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandlines.h"
#include "parametertable.h"
#include "replyparser.h"
#include "testdata.h"

#include <QRegularExpression>
#include <QTest>

#include <cmath>

using namespace Protocol;

// Lets ReplyKind be the type of a test data column. The macro belongs outside all namespaces and
// needs the fully qualified name.
Q_DECLARE_METATYPE(Protocol::ReplyKind)

namespace {

// The name has to be spelled exactly as in the table, including upper and lower case, because a
// name that is not found gives a null pointer.
const Parameter &parameter(const char *wireName)
{
    const Parameter *found = findParameter(QLatin1StringView(wireName));
    Q_ASSERT(found);
    return *found;
}

} // namespace

// The tests follow the codec in both directions. Outgoing, a box value becomes a wire value and
// then a command line. Incoming, bytes are split into parts, the parts are classified, the marker
// is checked, and the parts are decoded to wire values and from there to box values.
class CodecTest : public QObject
{
    Q_OBJECT

private slots:
    void fixedCommandLines_data();
    void fixedCommandLines();
    void setParameterLineBytes();
    void boxToWire_data();
    void boxToWire();
    void reportPartToBox_data();
    void reportPartToBox();
    void tableFollowsReportOrder();
    void split_data();
    void split();
    void splitMatchesRegularExpressionForEveryByte();
    void classify_data();
    void classify();
    void marker_data();
    void marker();
    void decodeTypicalReport();
    void wireValuesOfReport();
};

void CodecTest::fixedCommandLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("hex");
    // Hex makes the invisible end of a line visible: 564d52200a is "VMR", a space (20) and a line
    // feed (0a). Both end bytes are part of the command.
    QTest::newRow("read") << QByteArray(ReadRequestLine) << QByteArray("564d52200a");
    QTest::newRow("read follow-up")
        << QByteArray(ReadRequestFollowUpLine) << QByteArray("54534d200a");
    QTest::newRow("write") << QByteArray(WriteToFlashLine) << QByteArray("564d57200a");
    QTest::newRow("calibrate 1") << QByteArray(CalibrationStartLine) << QByteArray("564d4743200a");
    QTest::newRow("calibrate 2") << QByteArray(CalibrationAccelerometerLine)
                                 << QByteArray("564d4143200a");
    QTest::newRow("calibrate 3") << QByteArray(CalibrationFinishLine) << QByteArray("564d43200a");
    // A read request is the two read lines joined into one block of bytes, in this order.
    QTest::newRow("read request") << readRequest() << QByteArray("564d52200a54534d200a");
}

void CodecTest::fixedCommandLines()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, hex);
    QCOMPARE(line.toHex(), hex);
}

void CodecTest::setParameterLineBytes()
{
    const QByteArray line = setParameterLine(parameter("gyroRollKp"), 12000);
    QCOMPARE(line, QByteArray("vmp gyroRollKp 12000 \n"));
    // 4 for "vmp ", 10 for the name, 1 space, 5 digits, 1 space and the line feed make 22. A
    // carriage return or a lost space would change the count.
    QCOMPARE(line.size(), 22);
    QCOMPARE(setParameterLine(parameter("angleOffsetRoll"), -1200),
             QByteArray("vmp angleOffsetRoll -1200 \n"));
    QCOMPARE(setParameterLine(parameter("accTimeConstant"), 0),
             QByteArray("vmp accTimeConstant 0 \n"));
}

void CodecTest::boxToWire_data()
{
    QTest::addColumn<QByteArray>("wireName");
    QTest::addColumn<double>("box");
    QTest::addColumn<qint32>("wire");
    QTest::addColumn<QByteArray>("line");

    // Rounded to the nearest unit: the decimal box value 2.01 is the user's 2010, not 2009.
    QTest::newRow("roll I 2.01") << QByteArray("gyroRollKi") << 2.01 << 2010
                                 << QByteArray("vmp gyroRollKi 2010 \n");
    QTest::newRow("pitch I 0.50") << QByteArray("gyroPitchKi") << 0.50 << 500
                                  << QByteArray("vmp gyroPitchKi 500 \n");
    QTest::newRow("pitch I 99.99")
        << QByteArray("gyroPitchKi") << 99.99 << 99990 << QByteArray("vmp gyroPitchKi 99990 \n");
    QTest::newRow("roll I 0.29") << QByteArray("gyroRollKi") << 0.29 << 290
                                 << QByteArray("vmp gyroRollKi 290 \n");
    QTest::newRow("roll P 12") << QByteArray("gyroRollKp") << 12.0 << 12000
                               << QByteArray("vmp gyroRollKp 12000 \n");
    QTest::newRow("pitch P 99") << QByteArray("gyroPitchKp") << 99.0 << 99000
                                << QByteArray("vmp gyroPitchKp 99000 \n");
    QTest::newRow("roll D 7") << QByteArray("gyroRollKd") << 7.0 << 7000
                              << QByteArray("vmp gyroRollKd 7000 \n");
    QTest::newRow("pitch D 0") << QByteArray("gyroPitchKd") << 0.0 << 0
                               << QByteArray("vmp gyroPitchKd 0 \n");
    // Motor power, the RC limits and the time constant are sent as they are, without a factor.
    QTest::newRow("roll power 255") << QByteArray("maxPWMmotorRoll") << 255.0 << 255
                                    << QByteArray("vmp maxPWMmotorRoll 255 \n");
    QTest::newRow("pitch power 1")
        << QByteArray("maxPWMmotorPitch") << 1.0 << 1 << QByteArray("vmp maxPWMmotorPitch 1 \n");
    QTest::newRow("rc min roll -100")
        << QByteArray("minRCRoll") << -100.0 << -100 << QByteArray("vmp minRCRoll -100 \n");
    QTest::newRow("rc max roll 100")
        << QByteArray("maxRCRoll") << 100.0 << 100 << QByteArray("vmp maxRCRoll 100 \n");
    QTest::newRow("rc min pitch -1")
        << QByteArray("minRCPitch") << -1.0 << -1 << QByteArray("vmp minRCPitch -1 \n");
    QTest::newRow("rc max pitch 42")
        << QByteArray("maxRCPitch") << 42.0 << 42 << QByteArray("vmp maxRCPitch 42 \n");
    // Angles are sent as hundredths, unlike the gains: -12 becomes -1200. The sign is kept.
    QTest::newRow("angle roll -12") << QByteArray("angleOffsetRoll") << -12.0 << -1200
                                    << QByteArray("vmp angleOffsetRoll -1200 \n");
    QTest::newRow("angle pitch 80") << QByteArray("angleOffsetPitch") << 80.0 << 8000
                                    << QByteArray("vmp angleOffsetPitch 8000 \n");
    QTest::newRow("acc 50") << QByteArray("accTimeConstant") << 50.0 << 50
                            << QByteArray("vmp accTimeConstant 50 \n");
}

void CodecTest::boxToWire()
{
    QFETCH(QByteArray, wireName);
    QFETCH(double, box);
    QFETCH(qint32, wire);
    QFETCH(QByteArray, line);
    const Parameter &p = parameter(wireName.constData());
    QCOMPARE(toWireValue(p, box), wire);
    // Parameters with whole-number boxes must give the same result through the int argument.
    // Decimal ones are left out, because int(2.01) is 2 and would give 2000 instead of 2010.
    if (!p.isDecimal())
        QCOMPARE(toWireValue(p, int(box)), wire);
    QCOMPARE(setParameterLine(p, toWireValue(p, box)), line);
}

void CodecTest::reportPartToBox_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("part");
    QTest::addColumn<double>("box");

    // The P box shows whole numbers, so 12345 / 1000 = 12.345 is shown as 12.
    QTest::newRow("pitch P truncates") << 0 << QStringLiteral("12345") << 12.0;
    // -12.999 becomes -12. Rounding down would give -13.
    QTest::newRow("pitch P negative truncates toward zero")
        << 0 << QStringLiteral("-12999") << -12.0;
    QTest::newRow("pitch I") << 1 << QStringLiteral("290") << 0.29;
    QTest::newRow("pitch I fraction") << 1 << QStringLiteral("5") << 0.005;
    QTest::newRow("pitch I exponent") << 1 << QStringLiteral("2.9e2") << 0.29;
    QTest::newRow("pitch I negative") << 1 << QStringLiteral("-500") << -0.5;
    QTest::newRow("pitch D") << 2 << QStringLiteral("999") << 0.0;
    QTest::newRow("roll P") << 3 << QStringLiteral("18000") << 18.0;
    QTest::newRow("roll I") << 4 << QStringLiteral("310") << 0.31;
    QTest::newRow("roll D") << 5 << QStringLiteral("+10000") << 10.0;
    // Decoding does not limit a value to the range of its box, so a controller's odd setting can
    // be shown as it is.
    QTest::newRow("pitch power") << 6 << QStringLiteral("300") << 300.0;
    QTest::newRow("roll power") << 7 << QStringLiteral("110") << 110.0;
    QTest::newRow("rc min pitch") << 8 << QStringLiteral("-45") << -45.0;
    QTest::newRow("rc max pitch") << 9 << QStringLiteral("45") << 45.0;
    QTest::newRow("rc min roll") << 10 << QStringLiteral("-30") << -30.0;
    QTest::newRow("rc max roll") << 11 << QStringLiteral("30") << 30.0;
    // -1250 / 100 = -12.5, again cut toward zero.
    QTest::newRow("angle roll") << 12 << QStringLiteral("-1250") << -12.0;
    QTest::newRow("angle pitch") << 13 << QStringLiteral("199") << 1.0;
    QTest::newRow("acc") << 14 << QStringLiteral("7") << 7.0;
    // From here on, a word that cannot be read as a number for its position counts as 0 and leaves
    // the other positions alone.
    QTest::newRow("letters") << 3 << QStringLiteral("abc") << 0.0;
    QTest::newRow("empty") << 7 << QString() << 0.0;
    QTest::newRow("sign only") << 7 << QStringLiteral("-") << 0.0;
    QTest::newRow("decimal at integer position") << 7 << QStringLiteral("1.5") << 0.0;
    QTest::newRow("hex") << 7 << QStringLiteral("0x10") << 0.0;
    QTest::newRow("int32 max") << 7 << QStringLiteral("2147483647") << 2147483647.0;
    QTest::newRow("int32 min") << 7 << QStringLiteral("-2147483648") << -2147483648.0;
    // One above the largest 32-bit value gives 0. It neither wraps round to a negative number nor
    // stops at the limit.
    QTest::newRow("above int32") << 7 << QStringLiteral("2147483648") << 0.0;
    QTest::newRow("below int32") << 7 << QStringLiteral("-2147483649") << 0.0;
    QTest::newRow("huge") << 0 << QStringLiteral("99999999999999999999") << 0.0;
    // Number parsers commonly accept "nan" and "inf", and a value like that would spread through
    // later arithmetic. They have to end as 0, as does 1e999, which is too large for a double.
    QTest::newRow("I nan") << 1 << QStringLiteral("nan") << 0.0;
    QTest::newRow("I inf") << 4 << QStringLiteral("inf") << 0.0;
    QTest::newRow("I -inf") << 4 << QStringLiteral("-inf") << 0.0;
    QTest::newRow("I overflow") << 1 << QStringLiteral("1e999") << 0.0;
    QTest::newRow("I letters") << 4 << QStringLiteral("x1") << 0.0;
    QTest::newRow("I trailing junk") << 4 << QStringLiteral("290x") << 0.0;
    // C's strtod would read this as 8, so the hexadecimal form has to be refused explicitly.
    QTest::newRow("I hex float") << 4 << QStringLiteral("0x1p3") << 0.0;
    QTest::newRow("I bare exponent") << 4 << QStringLiteral("e5") << 0.0;
}

void CodecTest::reportPartToBox()
{
    QFETCH(int, position);
    QFETCH(QString, part);
    QFETCH(double, box);
    QStringList parts = splitReply(TestData::reportOf(WireValues{}));
    // Only one part of an otherwise plain report is changed, so the result depends on this word
    // alone. The same index finds the parameter in the table below, which works because the table
    // is in report order.
    parts[position] = part;
    const WireValues decoded = decodeReportWireValues(parts);
    const Parameter &p = parameterTable()[position];
    QCOMPARE(toBoxValue(p, decoded[position]), box);
    // The whole report is checked and not just the changed position, so that a bad word cannot
    // make a neighbour infinite or NaN.
    for (const Parameter &parameter : parameterTable())
        QVERIFY(std::isfinite(toBoxValue(parameter, decoded[parameter.reportPosition])));
}

void CodecTest::tableFollowsReportOrder()
{
    const QStringList expected = {
        QStringLiteral("gyroPitchKp"),      QStringLiteral("gyroPitchKi"),
        QStringLiteral("gyroPitchKd"),      QStringLiteral("gyroRollKp"),
        QStringLiteral("gyroRollKi"),       QStringLiteral("gyroRollKd"),
        QStringLiteral("maxPWMmotorPitch"), QStringLiteral("maxPWMmotorRoll"),
        QStringLiteral("minRCPitch"),       QStringLiteral("maxRCPitch"),
        QStringLiteral("minRCRoll"),        QStringLiteral("maxRCRoll"),
        QStringLiteral("angleOffsetRoll"),  QStringLiteral("angleOffsetPitch"),
        QStringLiteral("accTimeConstant")};
    for (int i = 0; i < ParameterCount; ++i) {
        QCOMPARE(QLatin1StringView(parameterTable()[i].wireName), expected.at(i));
        // Other code may use a table index and a report position as the same number. Inserting or
        // moving an entry would put values under the wrong names without an error.
        QCOMPARE(parameterTable()[i].reportPosition, i);
    }
    QVERIFY(!findParameter(u"gyrorollkp"));
}

void CodecTest::split_data()
{
    QTest::addColumn<QByteArray>("chunk");
    QTest::addColumn<QStringList>("parts");

    // Whitespace at the end produces an empty last part. It shows that the word before it is
    // complete, and classification relies on it.
    QTest::newRow("CR LF") << QByteArray("VMC\r\n") << QStringList{QStringLiteral("VMC"), {}};
    QTest::newRow("single space") << QByteArray("VMC ") << QStringList{QStringLiteral("VMC"), {}};
    QTest::newRow("lone word") << QByteArray("VMC") << QStringList{QStringLiteral("VMC")};
    QTest::newRow("leading whitespace")
        << QByteArray(" VMC\n") << QStringList{{}, QStringLiteral("VMC"), {}};
    QTest::newRow("two acknowledgements")
        << QByteArray("VMGC\r\nVMAC\r\n")
        << QStringList{QStringLiteral("VMGC"), QStringLiteral("VMAC"), {}};
    // Even empty input gives one empty part, so the list is not empty.
    QTest::newRow("empty") << QByteArray() << QStringList{QString()};
    // The length has to be given, because a literal would otherwise end at its zero byte.
    // Splitting stops at that byte too, so nothing of "VMC" is left here.
    QTest::newRow("starts with zero") << QByteArray("\0VMC\n", 5) << QStringList{QString()};
    QTest::newRow("zero inside") << QByteArray("VMC \0VMAC\n", 10)
                                 << QStringList{QStringLiteral("VMC"), {}};
    QTest::newRow("NBSP separates")
        << QByteArray("VMC\xA0x") << QStringList{QStringLiteral("VMC"), QStringLiteral("x")};
    QTest::newRow("NEL separates")
        << QByteArray("a\x85 \tb") << QStringList{QStringLiteral("a"), QStringLiteral("b")};
    QTest::newRow("vertical tab and form feed")
        << QByteArray("a\v\fb") << QStringList{QStringLiteral("a"), QStringLiteral("b")};
    QTest::newRow("latin-1 letter is not space")
        << QByteArray("\xE9t\xE9") << QStringList{QString::fromLatin1("\xE9t\xE9")};
    // The literal is broken in two because the compiler would read "\x1Fb" as one hexadecimal
    // escape.
    QTest::newRow("unit separator is not space") << QByteArray("a\x1F"
                                                               "b")
                                                 << QStringList{QString::fromLatin1("a\x1F"
                                                                                    "b")};
}

void CodecTest::split()
{
    QFETCH(QByteArray, chunk);
    QFETCH(QStringList, parts);
    QCOMPARE(splitReply(chunk), parts);
}

// Whitespace is what QChar::isSpace calls space among the Latin-1 characters, and a run of it is
// one separator, exactly as the obvious split on "\\s+" gives it for the plain ASCII spaces.
void CodecTest::splitMatchesRegularExpressionForEveryByte()
{
    const QRegularExpression whitespace(QStringLiteral("\\s+"));
    // Starts at 1, since a zero byte ends the text instead of standing in it.
    for (int byte = 1; byte < 256; ++byte) {
        // The byte comes twice in the middle and once at the end, which tries a run and a trailing
        // separator together. A space gives "ab", "cd" and an empty part.
        const QByteArray chunk = QByteArray("ab") + char(byte) + char(byte) + "cd" + char(byte);
        QString expectedText = QString::fromLatin1(chunk);
        // By default \s matches only the ASCII spaces. The bytes 0x85 and 0xA0 are spaces to QChar
        // as well, so they are turned into plain spaces before the expected split.
        if (QChar(byte).isSpace())
            expectedText.replace(QChar(byte), u' ');
        const QStringList expected = expectedText.split(whitespace);
        QVERIFY2(splitReply(chunk) == expected, qPrintable(QString::number(byte, 16)));
        QCOMPARE(isReplySpace(uchar(byte)), QChar(byte).isSpace());
    }
}

void CodecTest::classify_data()
{
    QTest::addColumn<QByteArray>("chunk");
    QTest::addColumn<ReplyKind>("kind");

    QTest::newRow("VMC CR LF") << QByteArray("VMC\r\n") << ReplyKind::VmcAck;
    QTest::newRow("VMC space") << QByteArray("VMC ") << ReplyKind::VmcAck;
    // Two parts with the first one "VMC" are enough; what the second part says does not matter.
    QTest::newRow("VMC then anything") << QByteArray("VMC garbage") << ReplyKind::VmcAck;
    QTest::newRow("VMGC") << QByteArray("VMGC\r\n") << ReplyKind::VmgcAck;
    QTest::newRow("VMAC LF") << QByteArray("VMAC\n") << ReplyKind::VmacAck;
    // Without whitespace after it there is only one part, and the word may be the beginning of
    // something longer.
    QTest::newRow("bare VMC") << QByteArray("VMC") << ReplyKind::Unrecognised;
    // The leading space makes the first part empty, so "VMC" is not where an acknowledgement is
    // looked for.
    QTest::newRow("leading space") << QByteArray(" VMC") << ReplyKind::Unrecognised;
    QTest::newRow("lower case") << QByteArray("vmc\r\n") << ReplyKind::Unrecognised;
    QTest::newRow("full stop") << QByteArray("VMC.\r\n") << ReplyKind::Unrecognised;
    // Two acknowledgements read in one go give three parts and match neither, so the caller has to
    // split them up beforehand.
    QTest::newRow("two acknowledgements")
        << QByteArray("VMGC\r\nVMAC\r\n") << ReplyKind::Unrecognised;
    // A report is recognised by its 17 parts: 15 values, the marker, and the empty part after the
    // line end.
    QTest::newRow("16 numbers and LF")
        << QByteArray("1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 100\n") << ReplyKind::ParameterReport;
    // Only the number of parts counts, so a 17th word does as well as the empty part.
    QTest::newRow("17 words, no trailing whitespace")
        << QByteArray("1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 100 x") << ReplyKind::ParameterReport;
    QTest::newRow("16 numbers, no trailing whitespace")
        << QByteArray("1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 100") << ReplyKind::Unrecognised;
    QTest::newRow("18 parts") << QByteArray(" 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 100\n")
                              << ReplyKind::Unrecognised;
    // Splitting stops at the zero byte, which leaves 8 parts.
    QTest::newRow("zero byte cuts a report")
        << QByteArray("1 2 3 4 5 6 7 8\0 9 10 11 12 13 14 15 100\n", 42) << ReplyKind::Unrecognised;
    QTest::newRow("empty") << QByteArray() << ReplyKind::Unrecognised;
}

void CodecTest::classify()
{
    QFETCH(QByteArray, chunk);
    QFETCH(ReplyKind, kind);
    QCOMPARE(classifyReply(splitReply(chunk)), kind);
}

void CodecTest::marker_data()
{
    QTest::addColumn<QByteArray>("marker");
    QTest::addColumn<bool>("valid");
    QTest::newRow("100") << QByteArray("100") << true;
    // The marker is compared as text and not as a number, so other spellings of one hundred are
    // refused as well.
    QTest::newRow("0100") << QByteArray("0100") << false;
    QTest::newRow("100.0") << QByteArray("100.0") << false;
    QTest::newRow("101") << QByteArray("101") << false;
    QTest::newRow("+100") << QByteArray("+100") << false;
    QTest::newRow("1OO") << QByteArray("1OO") << false;
}

void CodecTest::marker()
{
    QFETCH(QByteArray, marker);
    QFETCH(bool, valid);
    const QStringList parts = splitReply(TestData::reportWith({}, marker));
    // A wrong marker does not change the kind of the reply. Callers therefore have to ask
    // reportMarkerValid separately before they use the values.
    QCOMPARE(classifyReply(parts), ReplyKind::ParameterReport);
    QCOMPARE(reportMarkerValid(parts), valid);
}

void CodecTest::decodeTypicalReport()
{
    const WireValues values = decodeReportWireValues(splitReply(TestData::reportOf()));
    const auto box = [&values](const char *wireName) {
        const Parameter *parameter = findParameter(QLatin1StringView(wireName));
        // Goes by the parameter's own report position, so the checks below cover names, order and
        // scaling together.
        return toBoxValue(*parameter, values[parameter->reportPosition]);
    };
    QCOMPARE(box("gyroPitchKp"), 20.0);
    QCOMPARE(box("gyroPitchKi"), 0.29);
    QCOMPARE(box("gyroPitchKd"), 12.0);
    QCOMPARE(box("gyroRollKp"), 18.0);
    QCOMPARE(box("gyroRollKi"), 0.31);
    QCOMPARE(box("gyroRollKd"), 10.0);
    QCOMPARE(box("maxPWMmotorPitch"), 120.0);
    QCOMPARE(box("maxPWMmotorRoll"), 110.0);
    QCOMPARE(box("minRCPitch"), -45.0);
    QCOMPARE(box("maxRCPitch"), 45.0);
    QCOMPARE(box("minRCRoll"), -30.0);
    QCOMPARE(box("maxRCRoll"), 30.0);
    // The angles come roll first in the report, while the gains, motor power and RC limits come
    // pitch first. The values -3 and 5 differ, so a swap would show.
    QCOMPARE(box("angleOffsetRoll"), -3.0);
    QCOMPARE(box("angleOffsetPitch"), 5.0);
    QCOMPARE(box("accTimeConstant"), 7.0);
}

void CodecTest::wireValuesOfReport()
{
    // Replaces the words at positions 12 and 1 and leaves the rest of the report as it is.
    const auto wire =
        decodeReportWireValues(splitReply(TestData::reportWith({{12, "-1250"}, {1, "nan"}})));
    QCOMPARE(wire[0], 20000);
    QCOMPARE(wire[1], 0);
    QCOMPARE(wire[4], 310);
    // The wire value keeps all its digits. Only the step to the box turns -1250 into -12, so code
    // that stores or compares settings should use the wire value.
    QCOMPARE(wire[12], -1250);
    QCOMPARE(wire[14], 7);
}

// The codec consists of plain functions without events or devices, so the tests run without an
// application object.
QTEST_APPLESS_MAIN(CodecTest)
#include "tst_codec.moc"

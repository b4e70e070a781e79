// SPDX-License-Identifier: GPL-3.0-or-later
#include "replyparser.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace Protocol {

namespace {

// The Latin-1 characters that "\s" matches in a Unicode-aware regular expression.
constexpr std::array<bool, 256> makeSpaceTable()
{
    std::array<bool, 256> spaces{};
    for (uchar c : {'\t', '\n', '\v', '\f', '\r', ' '})
        spaces[c] = true;
    spaces[0x85] = true;
    spaces[0xA0] = true;
    return spaces;
}

// Filled at compile time and indexed by the raw byte. A plain char must go through uchar first,
// since where char is signed 0xA0 would be a negative index.
constexpr std::array<bool, 256> spaceTable = makeSpaceTable();

// ASCII only: QChar::isDigit() would also let other scripts' digits through, and the subtraction
// of u'0' in parseInteger() would make nonsense of them.
bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Reads the whole text or nothing: empty text, a lone sign, a space, a stray character or a number
// outside qint32 all give nullopt.
std::optional<qint32> parseInteger(const QString &part)
{
    qsizetype i = 0;
    const bool negative = !part.isEmpty() && part.at(0) == u'-';
    if (!part.isEmpty() && (part.at(0) == u'-' || part.at(0) == u'+'))
        ++i;
    if (i == part.size())
        return std::nullopt;
    qint64 magnitude = 0;
    // One above the largest qint32, so that the digits of "-2147483648" pass. Testing after each
    // digit also keeps the magnitude far from overflowing qint64, however long the text.
    constexpr qint64 limit = qint64(std::numeric_limits<qint32>::max()) + 1;
    for (; i < part.size(); ++i) {
        const QChar c = part.at(i);
        if (!isAsciiDigit(c))
            return std::nullopt;
        magnitude = magnitude * 10 + (c.unicode() - u'0');
        if (magnitude > limit)
            return std::nullopt;
    }
    const qint64 value = negative ? -magnitude : magnitude;
    // Catches the one magnitude the limit lets through without a minus sign: "2147483648" fails
    // here, while "-2147483648" is the smallest qint32.
    if (value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<qint32>(value);
}

// Digits with an optional sign, fraction and exponent; nothing else (no "nan", no hex).
bool looksDecimal(const QString &part)
{
    qsizetype i = 0;
    const qsizetype n = part.size();
    auto skipDigits = [&] {
        const qsizetype start = i;
        while (i < n && isAsciiDigit(part.at(i)))
            ++i;
        return i - start;
    };
    if (i < n && (part.at(i) == u'+' || part.at(i) == u'-'))
        ++i;
    qsizetype mantissaDigits = skipDigits();
    if (i < n && part.at(i) == u'.') {
        ++i;
        mantissaDigits += skipDigits();
    }
    // Digits on either side of the point will do: "5." and ".5" pass, "." and "-" do not.
    if (mantissaDigits == 0)
        return false;
    if (i < n && (part.at(i) == u'e' || part.at(i) == u'E')) {
        ++i;
        if (i < n && (part.at(i) == u'+' || part.at(i) == u'-'))
            ++i;
        if (skipDigits() == 0)
            return false;
    }
    return i == n;
}

// Text that is no finite decimal number gives 0.0, so a caller cannot tell it from a real zero;
// unreadableReportParts() looks at the text itself.
double parseDecimal(const QString &part)
{
    // Controllers send whole numbers; those need no floating-point parser.
    if (part.size() <= 10) {
        // Failing here settles nothing: "1.5" or "9999999999" goes on to the floating-point path.
        if (const std::optional<qint32> whole = parseInteger(part))
            return *whole;
    }
    if (!looksDecimal(part))
        return 0.0;
    bool ok = false;
    const double value = part.toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

// Counts one part more than there are runs of whitespace, as splitReply() makes them: "1 2\r\n"
// has two runs and gives three parts. It serves to reserve the list in one go.
qsizetype countParts(const char *data, qsizetype end)
{
    qsizetype parts = 1;
    bool inSpace = false;
    for (qsizetype i = 0; i < end; ++i) {
        const bool space = spaceTable[uchar(data[i])];
        parts += space && !inSpace;
        inSpace = space;
    }
    return parts;
}

} // namespace

bool isReplySpace(uchar byte)
{
    return spaceTable[byte];
}

QStringList splitReply(const QByteArray &chunk)
{
    const char *data = chunk.constData();
    const void *zero = std::memchr(data, 0, size_t(chunk.size()));
    const qsizetype end = zero ? static_cast<const char *>(zero) - data : chunk.size();

    QStringList parts;
    parts.reserve(countParts(data, end));
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < end) {
        if (!isReplySpace(uchar(data[i]))) {
            ++i;
            continue;
        }
        parts.append(QString::fromLatin1(data + start, i - start));
        while (i < end && isReplySpace(uchar(data[i])))
            ++i;
        start = i;
    }
    // Added even when empty: "VMC\r\n" gives "VMC" and "", and an empty chunk gives one empty
    // part. classifyReply() counts on that last part.
    parts.append(QString::fromLatin1(data + start, end - start));
    return parts;
}

// An acknowledgement is its word plus one more part, whose text is not looked at.
ReplyKind classifyReply(const QStringList &parts)
{
    if (parts.size() == 2) {
        const QString &word = parts.at(0);
        if (word == QLatin1StringView("VMC"))
            return ReplyKind::VmcAck;
        if (word == QLatin1StringView("VMGC"))
            return ReplyKind::VmgcAck;
        if (word == QLatin1StringView("VMAC"))
            return ReplyKind::VmacAck;
    }
    // The count alone makes it a report; the marker and the numbers are judged separately, so a
    // damaged report is still seen as one.
    if (parts.size() == ReportPartCount)
        return ReplyKind::ParameterReport;
    return ReplyKind::Unrecognised;
}

bool reportMarkerValid(const QStringList &parts)
{
    return parts.size() > ReportMarkerPosition &&
           parts.at(ReportMarkerPosition) == QLatin1StringView(ReportMarker);
}

// With too few parts every value is zero. Otherwise an unreadable part becomes zero in its own
// place and the others are still decoded.
WireValues decodeReportWireValues(const QStringList &parts)
{
    WireValues values{};
    if (parts.size() < ParameterCount)
        return values;
    for (const Parameter &parameter : parameterTable()) {
        const QString &part = parts.at(parameter.reportPosition);
        values[parameter.reportPosition] =
            parameter.isDecimal() ? toWireValue(parameter, parseDecimal(part) / parameter.scale)
                                  : parseInteger(part).value_or(0);
    }
    return values;
}

// Stricter than the decoding: "1.2e4" is listed although a decimal parameter reads it as 12000.
// Positions beyond the end of a short list count as unreadable too.
QList<int> unreadableReportParts(const QStringList &parts)
{
    QList<int> positions;
    for (int position = 0; position < ParameterCount; ++position) {
        if (position >= parts.size() || !parseInteger(parts.at(position)))
            positions.append(position);
    }
    return positions;
}

} // namespace Protocol

// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes through split, classify, marker and decode, and through the reply framer in
// pieces, checking what must always hold.
#include "conversation.h"
#include "replyparser.h"

#include <QRegularExpression>

#include <cmath>
#include <cstdlib>

using namespace Protocol;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// The straightforward split: every Latin-1 space becomes a plain space, then "\s+".
QStringList referenceSplit(const QByteArray &chunk)
{
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    QString text = QString::fromLatin1(
        chunk.left(chunk.indexOf('\0') < 0 ? chunk.size() : chunk.indexOf('\0')));
    for (QChar &c : text) {
        if (c.isSpace())
            c = u' ';
    }
    return text.split(whitespace);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray chunk(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList parts = splitReply(chunk);
    check(!parts.isEmpty());
    check(parts == referenceSplit(chunk));

    const ReplyKind kind = classifyReply(parts);
    if (parts.size() == ReportPartCount)
        check(kind == ReplyKind::ParameterReport);
    else if (parts.size() == 2)
        check(kind != ReplyKind::ParameterReport);
    else
        check(kind == ReplyKind::Unrecognised);

    if (kind == ReplyKind::ParameterReport && reportMarkerValid(parts)) {
        const WireValues values = decodeReportWireValues(parts);
        for (const Parameter &parameter : parameterTable()) {
            const double value = toBoxValue(parameter, values[parameter.reportPosition]);
            check(std::isfinite(value));
            if (!parameter.isDecimal())
                check(std::abs(value) <= 2147483648.0 / parameter.scale);
        }
    }

    // However the bytes are cut, the framer hands over whole replies, never more than arrived.
    ReplyFramer framer;
    QByteArray handedOver;
    const qsizetype pieceSize = size > 0 ? 1 + data[0] % 64 : 1;
    for (qsizetype start = 0; start < chunk.size(); start += pieceSize) {
        framer.append(chunk.mid(start, pieceSize));
        while (const std::optional<QByteArray> reply = framer.takeReply()) {
            check(!reply->isEmpty());
            check(reply->endsWith('\n') || interpretReply(*reply).kind != ReplyKind::Unrecognised);
            handedOver += *reply;
        }
    }
    check(handedOver.size() <= chunk.size());
    return 0;
}

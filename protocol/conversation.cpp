// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversation.h"

#include "commandlines.h"

#include <utility>

namespace Protocol {

// Turns received bytes into replies and chooses what is sent back. ReplyFramer gathers bytes in
// `pending`, and takeReply cuts off one reply at a time, using interpretReply to judge bytes that
// have no line feed yet. interpretReply keeps a report's words only when the end marker is right,
// and the kind it finds is what answerTo maps to the next calibration line.
Reply interpretReply(const QByteArray &chunk)
{
    const QStringList parts = splitReply(chunk);
    Reply reply;
    reply.kind = classifyReply(parts);
    if (reply.kind != ReplyKind::ParameterReport)
        return reply;
    reply.markerValid = reportMarkerValid(parts);
    if (!reply.markerValid)
        return reply;
    reply.reportParts = parts;
    return reply;
}

QByteArray answerTo(ReplyKind kind)
{
    switch (kind) {
    case ReplyKind::VmgcAck:
        return CalibrationAccelerometerLine;
    case ReplyKind::VmacAck:
        return CalibrationFinishLine;
    case ReplyKind::VmcAck:
    case ReplyKind::ParameterReport:
    case ReplyKind::Unrecognised:
        break;
    }
    return {};
}

QByteArray acknowledgementFor(const QByteArray &word)
{
    for (const char *line :
         {CalibrationStartLine, CalibrationAccelerometerLine, CalibrationFinishLine}) {
        if (word == commandWord(line))
            return word;
    }
    return {};
}

QByteArray reportLine(const WireValues &values, const QByteArray &lineEnd)
{
    QByteArrayList words;
    for (const qint32 value : values)
        words.append(QByteArray::number(value));
    words.append(ReportMarker);
    return words.join(' ') + lineEnd;
}

void ReplyFramer::append(const QByteArray &bytes)
{
    pending += bytes;
    // Without a line feed this is -1, so the whole buffer counts as unfinished: 5000 such bytes
    // exceed 4096 and all go, while complete lines ahead of an overlong tail stay.
    const qsizetype lastLineEnd = pending.lastIndexOf('\n');
    const qsizetype unfinished = pending.size() - (lastLineEnd + 1);
    if (unfinished > MaxLineBytes)
        pending.truncate(lastLineEnd + 1);
}

std::optional<QByteArray> ReplyFramer::takeReply()
{
    const qsizetype end = pending.indexOf('\n');
    if (end >= 0) {
        QByteArray line = pending.left(end + 1);
        pending.remove(0, end + 1);
        return line;
    }
    // A last word with no whitespace after it may still be growing, so it waits for more bytes.
    if (pending.isEmpty() || !isReplySpace(uchar(pending.back())))
        return std::nullopt;
    const Reply reply = interpretReply(pending);
    if (reply.kind == ReplyKind::Unrecognised ||
        (reply.kind == ReplyKind::ParameterReport && !reply.markerValid))
        return std::nullopt;
    return std::exchange(pending, {});
}

} // namespace Protocol

// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversation.h"

#include "commandlines.h"

#include <algorithm>
#include <utility>

namespace Protocol {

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
    reply.corruptedParts = corruptedReportParts(parts);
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

namespace {

// Replies are printable ASCII and white space; anything else is noise.
bool isReplyByte(uchar byte)
{
    return (byte >= 0x20 && byte < 0x7F) || byte == '\t' || byte == '\r' || byte == '\n';
}

// What follows the last noise byte: a reply that noise ran into still counts.
QByteArray withoutLeadingNoise(const QByteArray &line)
{
    for (qsizetype i = line.size() - 1; i >= 0; --i) {
        if (!isReplyByte(uchar(line.at(i))))
            return line.mid(i + 1);
    }
    return line;
}

// A report's words, the last of which can never become its marker: a garbled marker that took
// the line end with it.
bool isReportThatLostItsEnd(const QByteArray &tail)
{
    if (tail.isEmpty() || isReplySpace(uchar(tail.back())))
        return false;
    const QList<QByteArray> words = tail.simplified().split(' ');
    return words.size() > ReportMarkerPosition &&
           !QByteArray(ReportMarker).startsWith(words.last());
}

} // namespace

void ReplyFramer::startAfterPause()
{
    const qsizetype unfinished = pending.lastIndexOf('\n') + 1;
    const QByteArray tail = pending.mid(unfinished);
    if (std::any_of(tail.begin(), tail.end(), [](char c) { return !isReplyByte(uchar(c)); }))
        pending.truncate(unfinished);
    // It ends here: counted as the answer it is, and the next reply does not stick to it.
    else if (isReportThatLostItsEnd(tail))
        pending.append('\n');
}

std::optional<QByteArray> ReplyFramer::takeReply()
{
    const qsizetype end = pending.indexOf('\n');
    if (end >= 0) {
        const QByteArray line = pending.left(end + 1);
        pending.remove(0, end + 1);
        return withoutLeadingNoise(line);
    }
    if (pending.isEmpty() || !isReplySpace(uchar(pending.back())))
        return std::nullopt;
    const Reply reply = interpretReply(pending);
    if (reply.kind == ReplyKind::Unrecognised ||
        (reply.kind == ReplyKind::ParameterReport && !reply.markerValid))
        return std::nullopt;
    return std::exchange(pending, {});
}

} // namespace Protocol

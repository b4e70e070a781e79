// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "parametertable.h"
#include "replyparser.h"

#include <QByteArray>

#include <optional>

namespace Protocol {

// What one received chunk means to the tool.
struct Reply
{
    ReplyKind kind = ReplyKind::Unrecognised;
    // For a report: whether its end marker was right. Only a marked report carries values.
    bool markerValid = false;
    QStringList reportParts;
    // For a marked report: positions of words no controller sends (see corruptedReportParts).
    QList<int> corruptedParts;

    // A report with its marker in place, whatever its words hold.
    bool isMarkedReport() const { return kind == ReplyKind::ParameterReport && markerValid; }
    // A report whose values may be shown and built on.
    bool isValidReport() const
    {
        return kind == ReplyKind::ParameterReport && markerValid && corruptedParts.isEmpty();
    }
    // A report that arrived but cannot be trusted: a bad marker or a corrupted word.
    bool isGarbledReport() const { return kind == ReplyKind::ParameterReport && !isValidReport(); }
    // Derived on demand, so a reader that wants neither parses nothing.
    // The report's numbers as they travelled.
    WireValues wireValues() const
    {
        return isValidReport() ? decodeReportWireValues(reportParts) : WireValues{};
    }
    // Report positions whose text was not a whole number in wire units; named in refusals.
    QList<int> unreadableParts() const
    {
        return isMarkedReport() ? unreadableReportParts(reportParts) : QList<int>{};
    }
};

Reply interpretReply(const QByteArray &chunk);

// The line an acknowledgement calls for: the next calibration step, or nothing.
QByteArray answerTo(ReplyKind kind);

// The acknowledgement a controller sends for a calibration line, without its line end; empty
// for any other line.
QByteArray acknowledgementFor(const QByteArray &word);

// A parameter report as a controller sends it.
QByteArray reportLine(const WireValues &values, const QByteArray &lineEnd);

// Gathers bytes until they hold a whole reply, however the line delivers them, for readers not
// bound to quiet-time framing. A reply ends at a line feed, or without one once the bytes held
// are a whole acknowledgement or a whole marked report followed by whitespace.
class ReplyFramer
{
public:
    // Holds at most this much of one unfinished line; a flood of garbage is cut off.
    static constexpr qsizetype MaxLineBytes = 4096;

    void append(const QByteArray &bytes);
    // The next whole reply, or nothing yet.
    std::optional<QByteArray> takeReply();
    void clear() { pending.clear(); }
    // Bytes now follow a pause on the line: an unfinished line that no reply can begin with
    // (line noise) is dropped, so it does not stick to the front of the next reply.
    void startAfterPause();

private:
    QByteArray pending;
};

} // namespace Protocol

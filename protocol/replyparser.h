// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "parametertable.h"

#include <QByteArray>
#include <QStringList>

#include <array>

namespace Protocol {

enum class ReplyKind
{
    VmcAck,
    VmgcAck,
    VmacAck,
    ParameterReport,
    Unrecognised
};

// A report: the values, the marker, and the empty part after the line's final whitespace.
inline constexpr int ReportMarkerPosition = ParameterCount;
inline constexpr int ReportPartCount = ParameterCount + 2;
inline constexpr char ReportMarker[] = "100";

// Splits one received chunk at runs of whitespace; empty leading/trailing parts are kept and
// everything from the first zero byte on is ignored.
QStringList splitReply(const QByteArray &chunk);
ReplyKind classifyReply(const QStringList &parts);
bool reportMarkerValid(const QStringList &parts);
// The report's numbers as they travelled (box values follow with toBoxValue).
WireValues decodeReportWireValues(const QStringList &parts);
// Report positions whose text is not a whole number as it travelled (such as "1.2e4").
QList<int> unreadableReportParts(const QStringList &parts);

bool isReplySpace(uchar byte);

} // namespace Protocol

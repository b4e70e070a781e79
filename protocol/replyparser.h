// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "parameterset.h"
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

inline constexpr int ReportPartCount = 17;
inline constexpr int ReportMarkerPosition = 15;
inline constexpr char ReportMarker[] = "100";

// Splits one received chunk at runs of whitespace; empty leading/trailing parts are kept and
// everything from the first zero byte on is ignored.
QStringList splitReply(const QByteArray &chunk);
ReplyKind classifyReply(const QStringList &parts);
bool reportMarkerValid(const QStringList &parts);
ParameterSet decodeReport(const QStringList &parts);
// The report's numbers as they travelled, without the conversion to box units.
WireValues decodeReportWireValues(const QStringList &parts);
// Report positions whose text is not a whole number as it travelled (such as "1.2e4").
QList<int> unreadableReportParts(const QStringList &parts);
// Report positions whose text is no number at all ("abc") or beyond any wire value: line noise
// turned the report into something the controller never held.
QList<int> corruptedReportParts(const QStringList &parts);

bool isReplySpace(uchar byte);

} // namespace Protocol

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "parametertable.h"

#include <QByteArray>

namespace Protocol {

// Fixed command lines. Every line ends with a space and a line feed; no carriage return.
inline constexpr char ReadRequestLine[] = "VMR \n";
inline constexpr char ReadRequestFollowUpLine[] = "TSM \n";
inline constexpr char WriteToFlashLine[] = "VMW \n";
inline constexpr char CalibrationStartLine[] = "VMGC \n";
inline constexpr char CalibrationAccelerometerLine[] = "VMAC \n";
inline constexpr char CalibrationFinishLine[] = "VMC \n";
inline constexpr char LineTerminator[] = " \n";

QByteArray setParameterLine(const Parameter &parameter, qint32 wireValue);
// "VMR \n" followed by "TSM \n": the two lines always travel together.
QByteArray readRequest();
// A fixed line's command word, as a controller reads it ("VMW" for "VMW \n").
QByteArray commandWord(const char *line);

} // namespace Protocol

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "parametertable.h"

#include <QString>

// What each parameter does, for the window's tooltips and What's This, screen readers and
// `gimbal-cli help`. The texts go through QCoreApplication::translate ("ParameterHelp"), so
// they follow the installed translation and stay English where none is installed.
namespace Protocol {

// One sentence: what the value does.
QString parameterPurpose(const Parameter &parameter);
// The range and step, with the unit where there is one.
QString parameterRange(const Parameter &parameter);
// The number on the line and its name: "Sent as gyroRollKp = value × 1000."
QString parameterWireForm(const Parameter &parameter);
// A one-line tuning hint, or empty where general tuning knowledge gives none.
QString parameterTuningHint(const Parameter &parameter);
// All of the above, one per line.
QString parameterHelp(const Parameter &parameter);

} // namespace Protocol

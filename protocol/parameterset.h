// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

namespace Protocol {

struct Parameter;

// The fifteen values of one parameter report, in box units (what a spin box shows).
struct ParameterSet
{
    qint32 gyroPitchKp = 0;
    double gyroPitchKi = 0.0;
    qint32 gyroPitchKd = 0;
    qint32 gyroRollKp = 0;
    double gyroRollKi = 0.0;
    qint32 gyroRollKd = 0;
    qint32 maxPWMmotorPitch = 0;
    qint32 maxPWMmotorRoll = 0;
    qint32 minRCPitch = 0;
    qint32 maxRCPitch = 0;
    qint32 minRCRoll = 0;
    qint32 maxRCRoll = 0;
    qint32 angleOffsetRoll = 0;
    qint32 angleOffsetPitch = 0;
    qint32 accTimeConstant = 0;

    double boxValue(const Parameter &parameter) const;
};

} // namespace Protocol

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "checker.h"

// Keep still: while the board measures a calibration step sent on the window's connection,
// and the calibration's deadline has not passed since the step began, the window says
// "keep still" (state Calibrating), at every moment, whatever the controller said before.
class KeepStillChecker : public Checker
{
public:
    QString family() const override { return QStringLiteral("keep still"); }
    void everyMoment(SimulationRun &run) override;
};

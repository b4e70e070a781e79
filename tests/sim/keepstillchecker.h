// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "checker.h"

// Keep still: while the board measures a calibration step sent on the window's connection of
// a calibration this window started, and the deadline (30 s) has not passed since the board
// last heard a step or sent an acknowledgement, the window says "keep still" (state
// Calibrating), at every moment, whatever the controller said before.
class KeepStillChecker : public Checker
{
public:
    QString family() const override { return QStringLiteral("keep still"); }
    void windowStarted(SimulationRun &, Controller &) override { pressed = false; }
    void afterAct(SimulationRun &, const Act &act) override
    {
        pressed = pressed || act.kind == Act::Kind::Calibrate;
    }
    void everyMoment(SimulationRun &run) override;

private:
    bool pressed = false;
};

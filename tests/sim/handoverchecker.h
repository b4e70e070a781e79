// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "checker.h"

// Hand-over between processes: a program that ends, killed or not, leaves in the note of its
// device at least the requests the board still owes it (one too many at worst, never one too
// few); and gimbal-cli's read gives a whole report to a request of its own run, what the
// board holds once nothing is in flight, never an earlier program's late answer.
class HandOverChecker : public Checker
{
public:
    QString family() const override { return QStringLiteral("hand-over between processes"); }
    void windowEnding(SimulationRun &run) override;
    void afterAct(SimulationRun &run, const Act &act) override;
    void cliEnded(SimulationRun &run, const CliOutcome &outcome) override;

private:
    void checkNote(SimulationRun &run, const SimulatedBoard &board, int link, const QString &who);

    SimulatedBoard *endingBoard = nullptr;
    int endingLink = 0;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "checker.h"

#include <QHash>
#include <QSet>

#include <array>

// Flash: only Write (the window's, or gimbal-cli's write) writes a board's flash, and only
// the board of its own connection; the flash marks are the parameters where what the board
// holds differs from what its flash holds, wherever the tool could know its flash: the
// connection's first report came from a board whose values were its flash, nothing was sent
// before that report, and no write to flash failed since. A value sent before a first report
// of the device, by this window or an earlier one, leaves its flash unknown to the tool until a
// Write: it may be marked.
class FlashChecker : public Checker
{
public:
    QString family() const override { return QStringLiteral("flash"); }
    void windowStarted(SimulationRun &run, Controller &window) override;
    void shown(SimulationRun &run) override;
    void beforeAct(SimulationRun &run, const Act &act) override;
    void afterAct(SimulationRun &run, const Act &act) override;
    void cliEnded(SimulationRun &run, const CliOutcome &outcome) override;
    void quiet(SimulationRun &run) override;

private:
    struct Knowable
    {
        bool reported = false;
        bool knowable = true;
        int failedWrites = 0;
    };

    void checkMarks(SimulationRun &run);

    std::array<int, 2> writesBefore{};
    SimulatedBoard *pressedOn = nullptr;
    // Per link of the window.
    QHash<int, Knowable> links;
    // Per board: positions sent before a first report of one of its connections.
    QHash<const SimulatedBoard *, QSet<int>> sentUnreported;
};

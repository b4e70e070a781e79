// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "act.h"
#include "controller.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class SimulationRun;
class SimulatedBoard;

// How one gimbal-cli run of a simulated world ended.
struct CliOutcome
{
    Act act;
    SimulatedBoard *board = nullptr;
    // The number of its link (SimulatedBoard::Truth::Request::link).
    int link = 0;
    bool opened = false;
    bool killed = false;
    Failure::Kind end = Failure::Kind::None;
    std::optional<Protocol::WireValues> read;
};

// One family of rules a simulated run must keep, held against what the boards really did
// (SimulatedBoard::truth()), never against what the tool says of itself. A run calls every
// checker of checkers() at each of these points; a broken rule goes to
// SimulationRun::violated().
class Checker
{
public:
    virtual ~Checker() = default;

    virtual QString family() const = 0;
    // A window started or ended (killed or closed).
    virtual void windowStarted(SimulationRun &, Controller &) {}
    virtual void windowEnding(SimulationRun &) {}
    // After every event of the clock.
    virtual void everyMoment(SimulationRun &) {}
    // At every event the window's user could see: its state, a notice, values taken, a job's
    // end, flash marks.
    virtual void shown(SimulationRun &) {}
    virtual void beforeAct(SimulationRun &, const Act &) {}
    virtual void afterAct(SimulationRun &, const Act &) {}
    // Nothing is due within the quiet horizon.
    virtual void quiet(SimulationRun &) {}
    virtual void cliEnded(SimulationRun &, const CliOutcome &) {}
    // The liveness phase is over: the boards behaved and the window read.
    virtual void healed(SimulationRun &) {}
};

// Every family, in the order they are asked: values shown, flash, jobs and outcomes, keep
// still, saved files, history, hand-over between processes.
std::vector<std::unique_ptr<Checker>> checkers();

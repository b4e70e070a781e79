// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "checker.h"
#include "jobwatch.h"

#include <QHash>

#include <memory>

// Jobs and outcomes: each job that starts ends once; on a quiet line none runs; and each end
// and notice says what the board did. A read, an apply or a save ends "answered" only after a
// whole report came for a request the board got after the job began, and "no answer" only if
// none did; a calibration ends "calibrated" only after the board's final acknowledgement, and
// "did not finish" only if none came and the deadline (30 s) passed. After the liveness phase
// the window's read ended answered. A job ends "interrupted" only by something the user did,
// and "device lost" only when the device went away.
class JobsChecker : public Checker
{
public:
    QString family() const override { return QStringLiteral("jobs and outcomes"); }
    void windowStarted(SimulationRun &run, Controller &window) override;
    void windowEnding(SimulationRun &run) override;
    void beforeAct(SimulationRun &, const Act &act) override { acting = act; }
    void afterAct(SimulationRun &, const Act &) override { acting.reset(); }
    void quiet(SimulationRun &run) override;
    void healed(SimulationRun &run) override;

private:
    struct Started
    {
        qint64 atMs = 0;
        int link = 0;
    };

    void ended(SimulationRun &run, Controller::Job job, Controller::JobEnd end);
    void noticed(SimulationRun &run, Controller::Notice kind);
    // A whole report on the window's link for a request that came at `sinceMs` or later.
    static bool reportCame(SimulationRun &run, int link, qint64 sinceMs);
    static bool finalAcknowledgementCame(SimulationRun &run, int link, qint64 sinceMs);

    std::unique_ptr<JobWatch> jobs;
    QHash<Controller::Job, Started> started;
    std::optional<Controller::JobEnd> lastReadEnd;
    // The act being done; none while the clock runs.
    std::optional<Act> acting;
};

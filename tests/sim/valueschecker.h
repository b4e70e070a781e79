// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "checker.h"

#include <QList>

// Values shown: what the window shows is what the board holds, at every event its user could
// see once it shows values (a report was taken on the connection), unless a send is in
// flight (SimulationRun::isInFlight()); undo puts back what the board
// held before the step and redo what it held after, whatever the controller says of itself.
class ValuesChecker : public Checker
{
public:
    QString family() const override { return QStringLiteral("values shown"); }
    void windowStarted(SimulationRun &run, Controller &window) override;
    void shown(SimulationRun &run) override;
    void beforeAct(SimulationRun &run, const Act &act) override;
    void afterAct(SimulationRun &run, const Act &act) override;
    void quiet(SimulationRun &run) override;

private:
    struct Step
    {
        Protocol::WireValues before;
        Protocol::WireValues after;
    };

    void checkShown(SimulationRun &run, const QString &when);
    void checkUndo(SimulationRun &run, bool redoing);
    void forgetSteps();

    QList<Step> steps;
    int done = 0;
    bool stepRecorded = false;
    QList<int> sentByController;
    Protocol::WireValues boardBefore{};
    int linkBefore = 0;
};

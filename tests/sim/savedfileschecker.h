// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "checker.h"

// Saved files: a file the window says it saved holds what the board held when the save was
// answered, and a save that ends answered said "saved" or why not.
class SavedFilesChecker : public Checker
{
public:
    QString family() const override { return QStringLiteral("saved files"); }
    void windowStarted(SimulationRun &run, Controller &window) override;
    void everyMoment(SimulationRun &run) override { checkTold(run); }
    void afterAct(SimulationRun &run, const Act &) override { checkTold(run); }
    void quiet(SimulationRun &run) override { checkTold(run); }

private:
    void checkSaved(SimulationRun &run, const QString &fileName);
    // The window says what became of an answered save within the event that ended it.
    void checkTold(SimulationRun &run);

    bool untold = false;
    // A file of the save running now was written or refused.
    bool told = false;
};

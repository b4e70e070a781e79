// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "act.h"
#include "controller.h"
#include "historystore.h"
#include "jobwatch.h"
#include "simulatedworld.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// The window's controller in a simulated world, driven one act at a time as the window drives
// it (readBackDue to read(), repliesArrived to handleReplies()), and the rules every run must
// keep, checked as it goes: at every moment, right after each act, and whenever the line is
// quiet. What broke a rule is in violations(), in words: what was expected, what was seen.
class SimulationRun
{
public:
    // Nothing due within this long: the line is quiet (longer than any wait of the controller).
    static constexpr qint64 QuietHorizonMs = 40000;
    // A run that never gets quiet within this long is a fault of its own.
    static constexpr qint64 QuietLimitMs = 600000;

    SimulationRun();
    ~SimulationRun();

    void perform(const Act &act);
    // Waits until the line is quiet and checks what must hold then.
    void settle();

    const QStringList &violations() const { return broken; }
    const QByteArray &transcript() const { return world.transcript(); }

private:
    struct Step
    {
        Protocol::WireValues before;
        Protocol::WireValues after;
    };

    void act(const Act &act);
    void boardActs(const Act &act);
    void connectTo(int port);
    void edit(int position, int wire);
    void apply(const Act &act);
    void save();
    void undo(bool redoing);

    bool valuesShown() const;
    SimulatedBoard *currentBoard() const;
    void violated(const QString &rule, const QString &expected, const QString &seen);
    void checkKeepStill();
    void checkFlashWrites(const Act &act, const std::array<int, 2> &before,
                          SimulatedBoard *pressedOn);
    void checkQuiet();
    void checkSaved(const QString &fileName);
    void forgetSteps();

    QTemporaryDir scratch;
    SimulatedWorld world;
    std::unique_ptr<HistoryStore> store;
    std::unique_ptr<Controller> controller;
    JobWatch jobs;
    QStringList broken;
    int saves = 0;
    int link = 0;
    SimulatedBoard *connectedBoard = nullptr;
    QList<Step> steps;
    int done = 0;
    bool stepRecorded = false;
    QList<int> sentByController;
    bool calibrationGivenUp = false;
};

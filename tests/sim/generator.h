// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "act.h"

#include <QMap>
#include <QString>

#include <rapidcheck.h>

#include <array>

// A world without a runtime folder, as its rates say it and as a row of tests/sim/*.txt marks it.
constexpr char NoRuntimeFolderWord[] = "no-runtime-folder";

// What a sequence is generated from: how often each of the boards' and the machine's
// misdeeds happens (drawn once per sequence, from the seed; 0 leaves it out), and what the
// model knows without running anything: whether a window runs.
struct WorldModel
{
    QMap<Act::Kind, int> rates;
    bool windowRuns = true;
    // The window's last Connect has not been undone by a Disconnect, an end of the window or
    // a board going away: what the model can know of a connection without running anything.
    bool connected = false;
    // gimbal-cli runs may be killed.
    bool cliKills = true;
    // The machine gives the programs a runtime folder (SimulatedWorld::runtimeFolder()). Without
    // one no program can tell the next what it left owed, so only the first window runs.
    bool runtimeFolder = true;

    QString ratesText() const;
};

// The rates, and a line of its own for a world without a runtime folder.
void showValue(const WorldModel &model, std::ostream &os);

// Draws the rates. Kinds in `left out` get none (the suite's random step leaves out what
// shows a known open fault until it is mended).
rc::Gen<WorldModel> worldModel(const QList<Act::Kind> &leftOut, bool cliKills = true);
// One act the model allows: the window's acts only while one runs, a new window only when
// none does. Every range is drawn uniformly, whatever RapidCheck's size.
rc::Gen<Act> nextAct(const WorldModel &model);
bool modelAllows(const WorldModel &model, const Act &act);
void applyToModel(WorldModel &model, const Act &act);

// What was generated and run, by kind, parameter, class of value, port and board; printed
// in a verbose run so that a range never reached shows.
class GeneratedCounts
{
public:
    void count(const Act &act, bool refused);
    void countRates(const WorldModel &model);
    QString text() const;

private:
    QMap<QString, int> counted;
};
GeneratedCounts &generatedCounts();

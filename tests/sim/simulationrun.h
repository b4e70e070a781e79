// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "act.h"
#include "checker.h"
#include "controller.h"
#include "historystore.h"
#include "simulatedworld.h"

#include <QHash>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

// Programs on the boards of a simulated world, driven one act at a time as their users drive
// them: a window (its controller wired as the window wires it, readBackDue to read() and
// repliesArrived to handleReplies()), a later window, gimbal-cli runs between them, all sharing
// one runtime folder, one history and the boards. The checkers (checker.h) hold what they do
// against what the boards really did, at every moment, at every event a user could see, after
// each act and whenever the line is quiet. First the safety phase: the acts as generated. Then
// the liveness phase (heal()): the boards behave, and the window must read what they hold.
class SimulationRun
{
public:
    // Nothing due within this long: the line is quiet (longer than any wait of the tool).
    static constexpr qint64 QuietHorizonMs = 40000;
    // A run that never gets quiet within this long is a fault of its own.
    static constexpr qint64 QuietLimitMs = 600000;

    SimulationRun();
    ~SimulationRun();

    // Does the act, unless the window forbids it (a button it shows disabled): then the act
    // is only its pause. False for a forbidden act.
    bool perform(const Act &act);
    // Off: every act reaches the programs, also what the window would refuse (for sequences
    // kept from before the window's rules were modelled).
    void setWindowRules(bool on) { windowRules = on; }
    // Off: the machine gives the programs no runtime folder (SimulatedWorld::runtimeFolder()).
    void setRuntimeFolderAvailable(bool available)
    {
        simulated.setRuntimeFolderAvailable(available);
    }
    // Waits until the line is quiet and asks the checkers what must hold then.
    void settle();
    // The liveness phase: every board behaves and is plugged in, the window (a new one if
    // none runs) connects, waits and reads.
    void heal();

    const QStringList &violations() const { return broken; }
    const QByteArray &transcript() const { return simulated.transcript(); }

    // What the window would let its user do now (its buttons and actions): Read once the
    // connection has an end to its first read, Write and Calibrate once it is Ready, Save
    // once values were read; gimbal-cli only on a port no program holds.
    bool allows(const Act &act) const;

    // Whether a send is in flight on `board` for the link numbered `link`: the one meaning the
    // rules use. No send is in flight once the board owes no bytes (no reply queued or on its
    // way), is not booting, and has delivered on that link a whole report answering a request
    // that came on it after the last change of its values the tool was not told of (a restart,
    // a value line ignored or taken as another number). Until then what the tool shows may
    // lag behind the board without a fault.
    static bool isInFlight(const SimulatedBoard &board, int link);

    // For the checkers.
    SimulatedWorld &world() { return simulated; }
    Controller *window() const { return controller.get(); }
    // The board of the window's current connection and its link; null and 0 when none.
    SimulatedBoard *windowBoard() const;
    int windowLink() const { return windowBoard() ? link : 0; }
    QString historyFolder() const { return scratch.filePath(QStringLiteral("history")); }
    qint64 nowMs() { return simulated.time().nowMs(); }
    void violated(const QString &rule, const QString &expected, const QString &seen);

private:
    void act(const Act &act);
    void boardActs(const Act &act);
    void connectTo(int port);
    void edit(const Act &act);
    void apply(const Act &act, int connection);
    void save();
    void openWindow();
    void endWindow(bool killed);
    void runCli(const Act &act);
    bool portHeld(const QString &portName) const;
    QHash<QString, QByteArray> runtimeFiles() const;
    void restoreRuntimeFiles(const QHash<QString, QByteArray> &files) const;
    template <typename Call> void each(Call call)
    {
        for (const auto &checker : rules)
            call(*checker);
    }

    QTemporaryDir scratch;
    SimulatedWorld simulated;
    std::unique_ptr<HistoryStore> store;
    std::unique_ptr<Controller> controller;
    std::vector<std::unique_ptr<Checker>> rules;
    QStringList broken;
    int saves = 0;
    int link = 0;
    SimulatedBoard *connectedBoard = nullptr;
    QString lastPort;
    // The window's Read button, and its Write and Calibrate buttons, as it renders them.
    bool windowRules = true;
    bool readEnabled = false;
    bool commandsEnabled = false;
};

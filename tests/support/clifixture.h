// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "simulatorprocess.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// What every suite of the real gimbal-cli sets up for a case: a scratch folder with a runtime
// folder of its own, and gimbal-sim logging what it receives. A suite inherits it beside
// QObject and calls prepareCase() from its init().
class CliFixture
{
protected:
    // `simulatorArguments` go to every simulator startSimulator() starts, after its --log;
    // `timeoutSeconds` is the --timeout withPort() gives.
    explicit CliFixture(const QStringList &simulatorArguments = {}, int timeoutSeconds = 5);

    // A fresh scratch folder and runtime folder; false when they cannot be made.
    [[nodiscard]] bool prepareCase();
    void startSimulator(const QStringList &extra = {});
    // The simulator's port and the suite's time-out, then `arguments`.
    QStringList withPort(const QStringList &arguments) const;
    QString path(const char *name) const;

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<SimulatorProcess> simulator;
    // What the simulator received.
    QString log;
    QStringList simulatorArguments;
    int timeoutSeconds;
};

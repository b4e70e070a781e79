// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "freshruntimefolder.h"

#include <QProcess>
#include <QStringList>

// The real gimbal-sim program, started for one test.
class SimulatorProcess
{
public:
    explicit SimulatorProcess(const QStringList &arguments = {});
    ~SimulatorProcess();

    bool isRunning() const { return !path.isEmpty(); }
    QString devicePath() const { return path; }
    // Ends it with SIGTERM and returns its exit code.
    int stop();

private:
    FreshRuntimeFolder runtime;
    QProcess process;
    QString path;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#include "simulatorprocess.h"

// Starts the simulator and takes the first line it prints as the device path, so an empty path
// means that it did not start or printed nothing in time. Stopping asks first, kills after five
// seconds, and gives -1 when that end was not a normal exit.
SimulatorProcess::SimulatorProcess(const QStringList &arguments)
{
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral(GIMBAL_SIM_PATH), arguments);
    if (!process.waitForStarted(5000))
        return;
    while (!process.canReadLine() && process.waitForReadyRead(5000)) {
    }
    path = QString::fromLocal8Bit(process.readLine().trimmed());
}

SimulatorProcess::~SimulatorProcess()
{
    stop();
}

int SimulatorProcess::stop()
{
    if (process.state() == QProcess::NotRunning)
        return process.exitCode();
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    path.clear();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "clifixture.h"

#include "cliprocess.h"

#include <QTest>

// Sets up each gimbal-cli case in order: prepareCase() makes the folder that path() and the log
// need, then startSimulator() provides the device that withPort() names.
CliFixture::CliFixture(const QStringList &simulatorArguments, int timeoutSeconds)
    : simulatorArguments(simulatorArguments)
    , timeoutSeconds(timeoutSeconds)
{}

bool CliFixture::prepareCase()
{
    // Replacing the old QTemporaryDir also removes the previous case's folder.
    dir = std::make_unique<QTemporaryDir>();
    log = path("sim.log");
    return dir->isValid() && useFreshRuntimeFolder(path("xdg-runtime"));
}

void CliFixture::startSimulator(const QStringList &extra)
{
    simulator = std::make_unique<SimulatorProcess>(QStringList{QStringLiteral("--log"), log} +
                                                   simulatorArguments + extra);
    // A failed QVERIFY leaves just this function, so the calling case has to check for the failure
    // itself.
    QVERIFY(simulator->isRunning());
}

QStringList CliFixture::withPort(const QStringList &arguments) const
{
    return QStringList{QStringLiteral("--port"), simulator->devicePath(),
                       QStringLiteral("--timeout"), QString::number(timeoutSeconds)} +
           arguments;
}

QString CliFixture::path(const char *name) const
{
    return dir->filePath(QLatin1StringView(name));
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayList>
#include <QProcessEnvironment>
#include <QStringList>

// One run of the real gimbal-cli.
struct CliResult
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

struct CliOptions
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QString standardInputFile;
    // Run through this program (such as setpriv dropping privileges) when given.
    QStringList wrapper;
};

CliResult runCli(const QStringList &arguments, const CliOptions &options = {});

// Gives every later run a runtime folder of its own, made at `path` (0700): notes one case's
// run leaves about a port (answers still owed) cannot reach the next case, which may be given
// the same pseudo-terminal number.
bool useFreshRuntimeFolder(const QString &path);

// The lines gimbal-sim's --log says it received, in order.
QByteArrayList receivedLines(const QString &simulatorLog);

// SPDX-License-Identifier: GPL-3.0-or-later
#include "cliprocess.h"

#include "testdata.h"

#include <QDir>
#include <QFile>
#include <QProcess>

// Runs gimbal-cli as a child process and collects its exit code and output, with helpers that set
// the runtime folder it inherits and pick the received lines out of a simulator log.
CliResult runCli(const QStringList &arguments, const CliOptions &options)
{
    QProcess cli;
    cli.setProcessEnvironment(options.environment);
    if (!options.standardInputFile.isEmpty())
        cli.setStandardInputFile(options.standardInputFile);
    if (options.wrapper.isEmpty())
        cli.start(QStringLiteral(GIMBAL_CLI_PATH), arguments);
    else
        cli.start(options.wrapper.first(), options.wrapper.mid(1) +
                                               QStringList{QStringLiteral(GIMBAL_CLI_PATH)} +
                                               arguments);
    cli.waitForFinished(60000);
    // A crashed run has no meaningful exit code, so it is reported as -1.
    return {cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1,
            cli.readAllStandardOutput(), cli.readAllStandardError()};
}

QByteArrayList receivedLines(const QString &simulatorLog)
{
    QByteArrayList lines;
    for (const QByteArray &line : TestData::fileContents(simulatorLog).split('\n')) {
        const qsizetype rx = line.indexOf(" RX ");
        // The marker is four characters long: "12 RX abc" has it at 2, so the text from 6 on,
        // "abc", is kept.
        if (rx >= 0)
            lines.append(line.mid(rx + 4));
    }
    return lines;
}

bool useFreshRuntimeFolder(const QString &path)
{
    if (!QDir().mkpath(path) ||
        !QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return false;
    // This changes the test process's own environment, which CliOptions copies when it is
    // constructed; options built before this call keep the old folder.
    return qputenv("XDG_RUNTIME_DIR", QFile::encodeName(path));
}

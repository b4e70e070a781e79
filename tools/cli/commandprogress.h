// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// What a command has done to the controller and to files so far, so that a command stopped
// half-way can tell the user exactly what state it left behind.
class CommandProgress
{
public:
    // `changes` as "gyroRollKp=15", in the window's units.
    void changesSent(const QStringList &changes);
    void flashWriteSent() { stage = Stage::FlashWriteSent; }
    void flashWriteConfirmed() { stage = Stage::Written; }
    void calibrationStarted() { stage = Stage::Calibrating; }
    void calibrationFinished() { stage = Stage::Calibrated; }
    void backupKept(const QString &fileName) { backup = fileName; }
    void fileSaved(const QString &fileName) { saved = fileName; }
    // What the command writes, so an interruption can say whether it is unchanged.
    void willSave(const QString &fileName) { saveTarget = fileName; }

    // What an interruption leaves behind, in one paragraph without a trailing line end.
    QString interruptionReport() const;

private:
    enum class Stage
    {
        NothingSent,
        ChangesSent,
        FlashWriteSent,
        Written,
        Calibrating,
        Calibrated
    };

    QString controllerState() const;
    QString fileState() const;

    Stage stage = Stage::NothingSent;
    QStringList sentChanges;
    QString backup;
    QString saveTarget;
    QString saved;
};

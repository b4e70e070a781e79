// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandprogress.h"

// Turns what a command has recorded about its progress into the text shown when it is interrupted.
// The controller's side is a single stage that each later step overwrites, so steps must be
// recorded in the order they happen; the list of changes outlives the stage and is named again
// after a flash write. File names are kept apart from the stage, and interruptionReport joins both
// halves.
void CommandProgress::changesSent(const QStringList &changes)
{
    sentChanges = changes;
    stage = Stage::ChangesSent;
}

QString CommandProgress::controllerState() const
{
    const QString values = sentChanges.join(QStringLiteral(", "));
    switch (stage) {
    case Stage::NothingSent:
        return QStringLiteral("no change was sent to the controller; it is unchanged");
    case Stage::ChangesSent:
        return QStringLiteral("sent to the controller but NOT written to flash: %1. The "
                              "controller holds them in working memory only and drops them at "
                              "its next restart (opening the port restarts many boards)")
            .arg(values);
    // The list is empty when a flash write is recorded with no changesSent() before it, so %1
    // needs other words then.
    case Stage::FlashWriteSent:
        return QStringLiteral("sent to the controller: %1; the write to flash was sent but not "
                              "confirmed, so it may not have been stored: read the controller "
                              "after it restarts to check")
            .arg(values.isEmpty() ? QStringLiteral("no changes") : values);
    case Stage::Written:
        return values.isEmpty() ? QStringLiteral("the write to flash was confirmed")
                                : QStringLiteral("written to flash and confirmed: %1").arg(values);
    case Stage::Calibrating:
        return QStringLiteral("the calibration was started but not finished; run it again");
    case Stage::Calibrated:
        return QStringLiteral("the calibration had finished");
    }
    return {};
}

QString CommandProgress::fileState() const
{
    QStringList notes;
    // A finished save wins over the intent: after willSave("a") and fileSaved("a") only "a was
    // saved completely" is said. Until fileSaved() is called, the target is reported as untouched.
    if (!saved.isEmpty())
        notes.append(QStringLiteral("%1 was saved completely").arg(saved));
    else if (!saveTarget.isEmpty())
        notes.append(QStringLiteral("%1 was not written and is as it was").arg(saveTarget));
    if (!backup.isEmpty())
        notes.append(QStringLiteral("the controller's previous values are kept in %1").arg(backup));
    return notes.join(QStringLiteral("; "));
}

QString CommandProgress::interruptionReport() const
{
    QString report = QStringLiteral("interrupted: ") + controllerState();
    if (const QString files = fileState(); !files.isEmpty())
        report += QStringLiteral("; ") + files;
    return report;
}

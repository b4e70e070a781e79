// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "historyentry.h"

#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QStringList>

// The history as the timeline reads it: which devices it holds entries of, and one device's
// entries, oldest first. Finding the devices reads each file's port without parsing the rest,
// so a history of thousands of entries opens at once; only the chosen device's entries are read
// whole, and checked as the history checks them.
class TimelineHistory
{
public:
    explicit TimelineHistory(const QString &folder);

    // The devices, the one with the newest entry first.
    QStringList devices() const { return deviceOrder; }
    int entryCount(const QString &device) const;
    // Read and checked now; those dated in the future are left out, as they are from "now".
    QList<HistoryEntry> entriesOf(const QString &device, const QDateTime &now) const;
    // One line for each file that could not be read.
    QStringList notes() const { return skipped; }

private:
    void scan(const QString &folder);

    QHash<QString, QList<QFileInfo>> filesByDevice;
    QStringList deviceOrder;
    mutable QStringList skipped;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "historyentry.h"

#include <QAbstractTableModel>
#include <QFileInfo>

// The history's entries as table rows, newest first. Entry files are read as the view scrolls
// to them, a batch at a time, so a full history opens as fast as a short one.
class HistoryTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column
    {
        TimeColumn,
        PortColumn,
        OriginColumn,
        NoteColumn,
        ChangesColumn,
        ColumnCount
    };
    static constexpr int Batch = 50;

    // `now` tells which entries are dated in the future.
    explicit HistoryTableModel(const QList<QFileInfo> &filesNewestFirst,
                               const QDateTime &now = QDateTime::currentDateTimeUtc(),
                               QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    HistoryEntry entryAt(int row) const { return entries.at(row); }
    // The note now stored with the entry of that row.
    void setNote(int row, const QString &note);
    // What changed against the entry before on the same port.
    QString changesAt(int row) const;
    // Whether the entry may be compared and applied: its values in range, its port a serial
    // port; what the row says instead when not.
    bool isUsable(int row) const { return unusable.at(row).isEmpty(); }
    // The files skipped so far, each with why.
    QStringList notes() const { return skipped; }

private:
    // Reads the next file; false when none is left.
    bool readNext() const;
    int previousOnPort(int row) const;
    QString textAt(int row, int column) const;

    QList<QFileInfo> files;
    QDateTime now;
    // What has been read so far: the readable entries, newest first, and notes on the others.
    // Looking for an entry's predecessor may read ahead of the rows shown.
    mutable qsizetype filesRead = 0;
    mutable QList<HistoryEntry> entries;
    // Each entry's unusableReason(), asked once.
    mutable QStringList unusable;
    mutable QStringList skipped;
    int shownRows = 0;
};

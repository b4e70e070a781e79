// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "historyentry.h"
#include "parametertable.h"

#include <QAbstractTableModel>
#include <QDateTime>

#include <optional>

// The points of one device's timeline, oldest first: its history entries, then what the board
// holds now when it is connected. As a table, each row is a point: its time, how it came, its
// note and the fifteen values in box units, in the order the plots show them.
class TimelineModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column
    {
        TimeColumn,
        OriginColumn,
        NoteColumn,
        FirstValueColumn
    };

    explicit TimelineModel(QObject *parent = nullptr);

    void setPoints(const QList<HistoryEntry> &entries,
                   const std::optional<Protocol::WireValues> &held, const QDateTime &now);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The parameters' report positions in the order of the value columns.
    static const QList<int> &positionsShown();
    static int columnOf(int position);

    int entryCount() const { return int(points.size()) - (hasNow ? 1 : 0); }
    // Whether the row is what the board holds now rather than an entry.
    bool isNow(int row) const { return hasNow && row == int(points.size()) - 1; }
    const HistoryEntry &pointAt(int row) const { return points.at(row); }
    bool isWritten(int row) const;
    void setNote(int row, const QString &note);

private:
    QString textAt(int row, int column) const;

    QList<HistoryEntry> points;
    bool hasNow = false;
};

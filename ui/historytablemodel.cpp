// SPDX-License-Identifier: GPL-3.0-or-later
#include "historytablemodel.h"

#include "historystore.h"
#include "valuetext.h"

#include <QLocale>

// Turns a list of entry files into table rows, reading them only as needed. readNext() moves one
// file at a time into either the entries or the skipped notes, and shownRows says how many entries
// the view has been told of. fetchMore() announces further rows in batches, while the search for
// an entry's predecessor, started from data(), may read ahead without announcing anything. That is
// why the caches are mutable and why shownRows can lag behind entries.
HistoryTableModel::HistoryTableModel(const QList<QFileInfo> &filesNewestFirst, const QDateTime &now,
                                     QObject *parent)
    : QAbstractTableModel(parent)
    , files(filesNewestFirst)
    , now(now)
{
    // Counts readable entries, not files: with 3 bad files among the first 53, all 53 are read to
    // get 50 rows.
    while (entries.size() < Batch && readNext()) {
    }
    shownRows = int(entries.size());
}

// True means a file was used up, not that an entry was gained, so callers check entries.size()
// themselves.
bool HistoryTableModel::readNext() const
{
    if (filesRead == files.size())
        return false;
    // The counter moves on before the read, so a file that fails is not tried again.
    const QFileInfo &file = files.at(filesRead++);
    QString error;
    if (auto entry = HistoryStore::read(file, &error)) {
        // Kept in step with entries: one string for each, empty when usable, so a row indexes both
        // lists.
        unusable.append(entry->unusableReason());
        entries.append(*entry);
    } else
        skipped.append(HistoryStore::skippedNote(file, error));
    return true;
}

int HistoryTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : shownRows;
}

int HistoryTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

// Rows may be waiting in entries already read ahead, or in files not yet opened.
bool HistoryTableModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && (shownRows < entries.size() || filesRead < files.size());
}

void HistoryTableModel::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid())
        return;
    // With 50 rows shown and 80 entries read, 20 more are read to reach 100; with 130 read, none
    // are, and all 80 waiting rows are inserted.
    while (entries.size() < shownRows + Batch && readNext()) {
    }
    // The files left may all have been unreadable, and an empty range must not be announced.
    if (entries.size() == shownRows)
        return;
    beginInsertRows({}, shownRows, int(entries.size()) - 1);
    shownRows = int(entries.size());
    endInsertRows();
}

QVariant HistoryTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    if (role == Qt::ToolTipRole && index.column() != ChangesColumn && index.column() != NoteColumn)
        return {};
    return textAt(index.row(), index.column());
}

QVariant HistoryTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case TimeColumn:
        return tr("Time");
    case PortColumn:
        return tr("Port");
    case OriginColumn:
        return tr("How");
    case NoteColumn:
        return tr("Note");
    case ChangesColumn:
        return tr("Changes");
    }
    return {};
}

// Changes the copy in memory and repaints that one cell; no file is written here.
void HistoryTableModel::setNote(int row, const QString &note)
{
    entries[row].note = note;
    emit dataChanged(index(row, NoteColumn), index(row, NoteColumn));
}

int HistoryTableModel::previousOnPort(int row) const
{
    // Copies: reading ahead may move the entries.
    const QString port = entries.at(row).port;
    const QDateTime time = entries.at(row).time;
    // Keeps its place across reads, so no entry is looked at twice. For the last entry read, the
    // inner loop has nothing to do until readNext() adds one.
    qsizetype older = row + 1;
    do {
        // Those dated in the future come last; none of them came before this one.
        for (; older < entries.size(); ++older) {
            if (entries.at(older).port == port && entries.at(older).time <= time)
                return int(older);
        }
    } while (readNext());
    return -1;
}

QString HistoryTableModel::changesAt(int row) const
{
    const int previous = previousOnPort(row);
    if (previous < 0)
        return tr("first entry for this port");
    const auto changes = Profiles::differences(entries.at(previous).values, entries.at(row).values);
    return changes.isEmpty() ? tr("no change") : ValueText::changeList(changes);
}

QString HistoryTableModel::textAt(int row, int column) const
{
    // This reference must not be used after changesAt(), which may read ahead and make the list
    // move its entries.
    const HistoryEntry &entry = entries.at(row);
    switch (column) {
    case TimeColumn: {
        const QString time = QLocale().toString(entry.time.toLocalTime(), QLocale::ShortFormat);
        return entry.isDatedInFuture(now) ? tr("%1 (dated in the future)").arg(time) : time;
    }
    case PortColumn:
        return entry.port;
    case OriginColumn:
        return HistoryEntry::originText(entry.origin);
    case NoteColumn:
        return entry.note;
    case ChangesColumn:
        // Tested first, so an unusable entry starts no search for a predecessor.
        if (!isUsable(row))
            return tr("unusable, nothing of it is sent: %1").arg(unusable.at(row));
        return changesAt(row);
    }
    return {};
}

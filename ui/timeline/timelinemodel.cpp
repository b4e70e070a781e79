// SPDX-License-Identifier: GPL-3.0-or-later
#include "timelinemodel.h"

#include "timelinegroups.h"
#include "timelinetimescale.h"
#include "valuetext.h"

#include <QBrush>
#include <QColor>
#include <QLocale>

using namespace Protocol;

// Keeps one device's points in memory and serves them two ways: as table cells through data() and
// headerData(), and as whole points through pointAt(), isNow() and isWritten(). setPoints()
// replaces the lot in one model reset. What the board holds now is stored as one more entry at the
// end, marked by hasNow alone, so it must stay the last row. Value columns go through
// positionsShown(), which turns a column into a report position before the parameter table or a
// point's values are indexed.
TimelineModel::TimelineModel(QObject *parent)
    : QAbstractTableModel(parent)
{}

// Built on the first call and kept; only the positions are taken from the groups, so their
// translated titles do not matter here.
const QList<int> &TimelineModel::positionsShown()
{
    static const QList<int> positions = [] {
        QList<int> all;
        for (const TimelineGroups::Group &group : TimelineGroups::groups())
            all.append(group.positions);
        return all;
    }();
    return positions;
}

// The position must be in some group: indexOf() gives -1 otherwise, which lands on the note
// column. The third position shown is index 2, so column 5.
int TimelineModel::columnOf(int position)
{
    return FirstValueColumn + int(positionsShown().indexOf(position));
}

void TimelineModel::setPoints(const QList<HistoryEntry> &entries,
                              const std::optional<WireValues> &held, const QDateTime &now)
{
    beginResetModel();
    points = entries;
    hasNow = held.has_value();
    if (held) {
        HistoryEntry current;
        current.time = now;
        current.values = *held;
        points.append(current);
    }
    endResetModel();
}

int TimelineModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(points.size());
}

int TimelineModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : FirstValueColumn + int(positionsShown().size());
}

// isNow() is asked first because the last row's entry was made here and given no origin.
bool TimelineModel::isWritten(int row) const
{
    return !isNow(row) && points.at(row).origin == HistoryEntry::Origin::Written;
}

// Changes the copy held here and repaints that one cell; the row must exist.
void TimelineModel::setNote(int row, const QString &note)
{
    points[row].note = note;
    emit dataChanged(index(row, NoteColumn), index(row, NoteColumn));
}

QString TimelineModel::textAt(int row, int column) const
{
    const HistoryEntry &point = points.at(row);
    switch (column) {
    case TimeColumn:
        // To the second: points of one minute told apart.
        return TimelineTimeScale::timeText(point.time);
    case OriginColumn:
        return isNow(row) ? tr("on the board now") : HistoryEntry::originText(point.origin);
    case NoteColumn:
        return point.note;
    }
    // Columns past the note come here. Column 5 takes index 2 of positionsShown(), and that report
    // position picks both the parameter and the value.
    const Parameter &parameter = parameterTable()[positionsShown().at(column - FirstValueColumn)];
    return ValueText::boxText(parameter, point.values[parameter.reportPosition]);
}

QVariant TimelineModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const int column = index.column();
    const bool isValue = column >= FirstValueColumn;
    const Parameter *parameter =
        isValue ? &parameterTable()[positionsShown().at(column - FirstValueColumn)] : nullptr;
    // True only for a value column, so the tooltip below can use the parameter without asking
    // again.
    const bool outside =
        parameter && !ValueText::inBoxRange(
                         *parameter, points.at(index.row()).values[parameter->reportPosition]);
    switch (role) {
    case Qt::DisplayRole:
        return textAt(index.row(), column);
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole:
        if (outside)
            return tr("outside the box's range, %1").arg(ValueText::rangeText(*parameter));
        if (column == NoteColumn)
            return points.at(index.row()).note;
        return {};
    case Qt::ForegroundRole:
        // The plots mark such a value in the same colour.
        return outside ? QVariant(QBrush(QColor(0xd0, 0x30, 0x30))) : QVariant();
    case Qt::TextAlignmentRole:
        return isValue ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    }
    return {};
}

QVariant TimelineModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case TimeColumn:
        return tr("Time");
    case OriginColumn:
        return tr("How");
    case NoteColumn:
        return tr("Note");
    }
    return ValueText::name(parameterTable()[positionsShown().at(section - FirstValueColumn)]);
}

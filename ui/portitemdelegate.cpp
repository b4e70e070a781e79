// SPDX-License-Identifier: GPL-3.0-or-later
#include "portitemdelegate.h"

void PortItemDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (const QString summary = index.data(SummaryRole).toString(); !summary.isEmpty())
        option->text = summary;
    // A text longer than the list is cut at its end, never written over the edge.
    option->textElideMode = Qt::ElideRight;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractItemView>
#include <QHeaderView>
#include <QTableView>

// A table of history entries, one a row, to choose from and never to edit: the History dialog's
// and the timeline's. Header-only, as the timeline's library links none of the window's code.
inline void setUpEntryTable(QTableView *table)
{
    table->verticalHeader()->hide();
    // Every row as high as the first: no row is measured on its own.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setWordWrap(false);
    // Sized from the first rows only: measuring a thousand would cost more than the table.
    table->horizontalHeader()->setResizeContentsPrecision(20);
}

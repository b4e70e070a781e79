// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "historystore.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

// The history, newest first, each entry with what changed against the one before it on the
// same port. It reads nothing itself; the window hands it a listing.
class HistoryDialog : public QDialog
{
    Q_OBJECT

public:
    enum Column
    {
        TimeColumn,
        PortColumn,
        OriginColumn,
        ChangesColumn,
        ColumnCount
    };

    explicit HistoryDialog(const HistoryStore::Listing &listing, QWidget *parent = nullptr);

    int entryCount() const { return int(entries.size()); }
    const HistoryEntry &entryAt(int row) const { return entries.at(row); }
    // What the Changes column says for a row.
    QString changesAt(int row) const;
    void selectEntry(int row);

signals:
    void compareRequested(const HistoryEntry &entry);
    void saveAsProfileRequested(const HistoryEntry &entry);

private:
    void fillTable();
    QStringList changeTexts() const;
    int selectedRow() const;
    void updateButtons();

    QList<HistoryEntry> entries;
    QTableWidget *table = nullptr;
    QPushButton *compareButton = nullptr;
    QPushButton *saveButton = nullptr;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#include "historydialog.h"

#include "valuetext.h"

#include <QDialogButtonBox>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

HistoryDialog::HistoryDialog(const HistoryStore::Listing &listing, QWidget *parent)
    : QDialog(parent)
    , entries(listing.entries)
{
    setWindowTitle(tr("History"));
    auto *layout = new QVBoxLayout(this);
    table = new QTableWidget(this);
    table->setColumnCount(ColumnCount);
    table->setHorizontalHeaderLabels({tr("Time"), tr("Port"), tr("How"), tr("Changes")});
    table->verticalHeader()->hide();
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setWordWrap(false);
    layout->addWidget(table);

    if (entries.isEmpty())
        layout->addWidget(new QLabel(tr("No entries yet: each read-back that differs from the "
                                        "one before adds one."),
                                     this));
    if (!listing.notes.isEmpty()) {
        auto *notes = new QLabel(tr("Entry files that could not be read and are not shown: %1.").arg(listing.notes.size()),
                                 this);
        notes->setToolTip(listing.notes.join(u'\n'));
        notes->setObjectName(QStringLiteral("notesLabel"));
        layout->addWidget(notes);
    }

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    compareButton = buttons->addButton(tr("Compare…"), QDialogButtonBox::ActionRole);
    compareButton->setToolTip(tr("Compare this entry with the controller, to restore it"));
    saveButton = buttons->addButton(tr("Save as profile…"), QDialogButtonBox::ActionRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(compareButton, &QPushButton::clicked, this,
            [this] { emit compareRequested(entries.at(selectedRow())); });
    connect(saveButton, &QPushButton::clicked, this,
            [this] { emit saveAsProfileRequested(entries.at(selectedRow())); });
    connect(table, &QTableWidget::cellDoubleClicked, this,
            [this](int row) { emit compareRequested(entries.at(row)); });
    connect(table, &QTableWidget::itemSelectionChanged, this, &HistoryDialog::updateButtons);
    layout->addWidget(buttons);

    fillTable();
    if (!entries.isEmpty())
        selectEntry(0);
    updateButtons();
    resize(720, 400);
}

void HistoryDialog::fillTable()
{
    const QStringList changes = changeTexts();
    const QLocale locale;
    table->setRowCount(int(entries.size()));
    for (int row = 0; row < entries.size(); ++row) {
        const HistoryEntry &entry = entries.at(row);
        const QString texts[ColumnCount] = {
            locale.toString(entry.time.toLocalTime(), QLocale::ShortFormat), entry.port,
            HistoryEntry::originText(entry.origin), changes.at(row)};
        for (int column = 0; column < ColumnCount; ++column)
            table->setItem(row, column, new QTableWidgetItem(texts[column]));
        table->item(row, ChangesColumn)->setToolTip(changes.at(row));
    }
    // Sized from the first rows only: measuring a thousand would cost more than the table.
    table->horizontalHeader()->setResizeContentsPrecision(20);
    table->resizeColumnsToContents();
    table->horizontalHeader()->setStretchLastSection(true);
}

QStringList HistoryDialog::changeTexts() const
{
    // From the oldest on, each against the newest before it on its port.
    QStringList texts(entries.size());
    QHash<QString, const HistoryEntry *> previousOnPort;
    for (qsizetype row = entries.size() - 1; row >= 0; --row) {
        const HistoryEntry &entry = entries.at(row);
        const HistoryEntry *previous = previousOnPort.value(entry.port);
        if (!previous) {
            texts[row] = tr("first entry for this port");
        } else {
            const auto changes = Profiles::differences(previous->values, entry.values);
            texts[row] = changes.isEmpty() ? tr("no change") : ValueText::changeList(changes);
        }
        previousOnPort.insert(entry.port, &entry);
    }
    return texts;
}

QString HistoryDialog::changesAt(int row) const
{
    return table->item(row, ChangesColumn)->text();
}

void HistoryDialog::selectEntry(int row)
{
    table->selectRow(row);
}

int HistoryDialog::selectedRow() const
{
    const auto rows = table->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void HistoryDialog::updateButtons()
{
    const bool selected = selectedRow() >= 0;
    compareButton->setEnabled(selected);
    saveButton->setEnabled(selected);
}

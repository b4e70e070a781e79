// SPDX-License-Identifier: GPL-3.0-or-later
#include "historydialog.h"

#include "entrytable.h"
#include "historystore.h"
#include "historytablemodel.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

// Shows the history as a table and turns the user's choice of an entry into signals that carry
// that entry; comparing, saving as a profile and plotting are left to whoever receives them. The
// model reads the entry files, and the dialog asks it for rows, for usability and for notes on
// skipped files. Every change of selection runs updateButtons(), so the buttons follow the
// selected row. Notes are written through a callback set with setNoteEditor(); until one is set,
// the note button stays disabled.
HistoryDialog::HistoryDialog(const QList<QFileInfo> &entryFiles, QWidget *parent)
    : QDialog(parent)
    , model(new HistoryTableModel(entryFiles, QDateTime::currentDateTimeUtc(), this))
{
    setWindowTitle(tr("History"));
    auto *layout = new QVBoxLayout(this);
    table = new QTableView(this);
    table->setModel(model);
    setUpEntryTable(table);
    // Measures only the rows loaded so far; later batches do not repeat it.
    table->resizeColumnsToContents();
    table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(table);

    // Asks the file list, not the model: when files exist but none can be read, the table is empty
    // too, and the notes label explains that instead.
    if (entryFiles.isEmpty())
        layout->addWidget(new QLabel(tr("No entries yet: each read-back that differs from the "
                                        "one before adds one."),
                                     this));
    // Pruning is no surprise: the oldest go once the history is full.
    if (const QString limit = HistoryStore::limitNotice(
            HistoryStore::countedEntries(entryFiles, QDateTime::currentDateTimeUtc()));
        !limit.isEmpty()) {
        auto *limitLabel = new QLabel(limit, this);
        limitLabel->setObjectName(QStringLiteral("limitLabel"));
        limitLabel->setWordWrap(true);
        layout->addWidget(limitLabel);
    }
    // Made even when nothing was skipped, since unreadable files may turn up only as the list
    // scrolls.
    notesLabel = new QLabel(this);
    notesLabel->setObjectName(QStringLiteral("notesLabel"));
    layout->addWidget(notesLabel);
    showNotes();
    connect(model, &QAbstractItemModel::rowsInserted, this, &HistoryDialog::showNotes);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Qt's own button text is translated only where Qt's translations are at hand.
    buttons->button(QDialogButtonBox::Close)->setText(tr("Close"));
    // ActionRole buttons neither accept nor reject, so the dialog stays open after a click.
    compareButton = buttons->addButton(tr("Compare…"), QDialogButtonBox::ActionRole);
    compareButton->setToolTip(tr("Compare this entry with the controller, to restore it"));
    saveButton = buttons->addButton(tr("Save as profile…"), QDialogButtonBox::ActionRole);
    noteButton = buttons->addButton(tr("Note…"), QDialogButtonBox::ActionRole);
    noteButton->setToolTip(tr("Write a short note on this entry"));
    auto *timelineButton = buttons->addButton(tr("Timeline…"), QDialogButtonBox::ActionRole);
    timelineButton->setToolTip(tr("How each value of a board changed, as plots"));
    connect(noteButton, &QPushButton::clicked, this, &HistoryDialog::editNote);
    connect(timelineButton, &QPushButton::clicked, this, &HistoryDialog::timelineRequested);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The entry itself goes with the request, as it was read when the user chose it.
    connect(compareButton, &QPushButton::clicked, this,
            [this] { emit compareRequested(entryAt(selectedRow())); });
    // Needs no check for row -1: updateButtons() enables this button only while a usable row is
    // selected.
    connect(saveButton, &QPushButton::clicked, this,
            [this] { emit saveAsProfileRequested(entryAt(selectedRow())); });
    // A double click bypasses the buttons, so it checks usability for itself.
    connect(table, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        if (model->isUsable(index.row()))
            emit compareRequested(entryAt(index.row()));
    });
    // Must follow setModel(), which gives the table a new selection model.
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &HistoryDialog::updateButtons);
    layout->addWidget(buttons);

    if (entryCount() > 0)
        selectEntry(0);
    // With no rows, no selection change arrives, so the buttons get their first state here.
    updateButtons();
    resize(720, 400);
}

void HistoryDialog::showNotes()
{
    const QStringList notes = model->notes();
    notesLabel->setVisible(!notes.isEmpty());
    // %n becomes the number of skipped files and also picks the plural form in a translation.
    notesLabel->setText(tr("Entry files that could not be read and are not shown: %n.", nullptr,
                           int(notes.size())));
    notesLabel->setToolTip(notes.join(u'\n'));
}

// Counts the rows the view knows; the model may have read further ahead while looking for an older
// entry.
int HistoryDialog::entryCount() const
{
    return model->rowCount();
}

HistoryEntry HistoryDialog::entryAt(int row) const
{
    return model->entryAt(row);
}

// Gives the comparison even for an unusable entry, where the table cell shows the reason instead.
// It may read more files to find the entry before.
QString HistoryDialog::changesAt(int row) const
{
    return model->changesAt(row);
}

void HistoryDialog::selectEntry(int row)
{
    table->selectRow(row);
}

// Gives -1 when no whole row is selected.
int HistoryDialog::selectedRow() const
{
    const auto rows = table->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void HistoryDialog::setNoteEditor(const NoteEditor &editor)
{
    noteEditor = editor;
    updateButtons();
}

void HistoryDialog::editNote()
{
    // Taken once, before the editor runs, so the note lands on the entry the editor was given even
    // if the selection moves meanwhile. Fetched rows are appended, so the number stays right.
    const int row = selectedRow();
    if (row < 0 || !noteEditor)
        return;
    // No value leaves the row alone, while an empty string replaces the note with an empty one.
    if (const std::optional<QString> note = noteEditor(entryAt(row), this))
        model->setNote(row, *note);
}

void HistoryDialog::updateButtons()
{
    // An entry with a value out of range or a port that is no serial port is refused as a bad
    // profile is: nothing of it is compared, applied or saved.
    const int row = selectedRow();
    // The row is tested first because isUsable() needs a valid index.
    const bool usable = row >= 0 && model->isUsable(row);
    compareButton->setEnabled(usable);
    saveButton->setEnabled(usable);
    // Any entry may carry a note, a usable one or not.
    noteButton->setEnabled(row >= 0 && bool(noteEditor));
}

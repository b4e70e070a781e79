// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "historyentry.h"

#include <QFileInfo>

#include <QDialog>

#include <functional>
#include <optional>

class HistoryTableModel;
class QLabel;
class QPushButton;
class QTableView;

// The history, newest first, each entry with what changed against the one before it on the
// same port. It reads nothing itself; the window hands it a listing.
class HistoryDialog : public QDialog
{
    Q_OBJECT

public:
    // `entryFiles` as HistoryStore::entryFilesNewestFirst() gives them; they are read as the
    // list scrolls to them.
    explicit HistoryDialog(const QList<QFileInfo> &entryFiles, QWidget *parent = nullptr);

    // The entries read so far.
    int entryCount() const;
    HistoryEntry entryAt(int row) const;
    // What the Changes column says for a row.
    QString changesAt(int row) const;
    void selectEntry(int row);
    // How a note is written: the note stored, or nothing when none was. Without one, entries
    // keep their notes as they are.
    using NoteEditor = std::function<std::optional<QString>(const HistoryEntry &, QWidget *)>;
    void setNoteEditor(const NoteEditor &editor);

signals:
    void compareRequested(const HistoryEntry &entry);
    void saveAsProfileRequested(const HistoryEntry &entry);
    void timelineRequested();

private:
    void showNotes();
    int selectedRow() const;
    void updateButtons();
    void editNote();

    HistoryTableModel *model = nullptr;
    QTableView *table = nullptr;
    QPushButton *compareButton = nullptr;
    QPushButton *saveButton = nullptr;
    QPushButton *noteButton = nullptr;
    NoteEditor noteEditor;
    QLabel *notesLabel = nullptr;
};

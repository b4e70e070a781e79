// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "historyentry.h"

#include <QDialog>

class QLineEdit;

// Asks for the short note a history entry carries ("smooth", "buzzes at D 12"): one line of
// plain text, no longer than an entry keeps.
class NoteDialog : public QDialog
{
    Q_OBJECT

public:
    explicit NoteDialog(const HistoryEntry &entry, QWidget *parent = nullptr);

    QString note() const;

private:
    QLineEdit *edit;
};

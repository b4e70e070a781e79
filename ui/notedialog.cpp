// SPDX-License-Identifier: GPL-3.0-or-later
#include "notedialog.h"

#include "notelengthvalidator.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

// Builds a small form around one line edit, which starts with the entry's present note and is kept
// to the allowed length by its validator. The caller runs the dialog and, once it is accepted,
// takes the text from note(); the entry itself is not changed here.
NoteDialog::NoteDialog(const HistoryEntry &entry, QWidget *parent)
    : QDialog(parent)
    , edit(new QLineEdit(entry.note, this))
{
    setWindowTitle(tr("Note"));
    auto *layout = new QVBoxLayout(this);
    auto *label =
        new QLabel(tr("&Note on the entry of %1 (%2):")
                       .arg(QLocale().toString(entry.time.toLocalTime(), QLocale::ShortFormat),
                            HistoryEntry::originText(entry.origin)),
                   this);
    // With the label as buddy, the shortcut marked by & in its text moves the focus to the edit.
    label->setBuddy(edit);
    label->setWordWrap(true);
    layout->addWidget(label);
    edit->setObjectName(QStringLiteral("noteEdit"));
    edit->setValidator(new NoteLengthValidator(edit));
    edit->setPlaceholderText(tr("smooth, buzzes at D 12, new camera…"));
    edit->setClearButtonEnabled(true);
    layout->addWidget(edit);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Qt's own button texts are translated only where Qt's translations are at hand.
    buttons->button(QDialogButtonBox::Ok)->setText(tr("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Wide enough for about 60 average characters in the dialog's font; the height is what the
    // layout asks for.
    const QFontMetrics metrics(font());
    resize(metrics.averageCharWidth() * 60, sizeHint().height());
}

QString NoteDialog::note() const
{
    // Spaces around the text are dropped, so a note of blanks alone comes back empty.
    return edit->text().trimmed();
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QValidator>

// Keeps a line edit within the length a history entry's note may have, counted as the history
// counts it (HistoryEntry::noteLength, code points). QLineEdit's own maximum counts UTF-16
// units: it would show a stored note of 150 emoji cut to 100 and let OK keep the cut. What is
// typed or pasted beyond the length is cut where it was put in, as that maximum does.
class NoteLengthValidator : public QValidator
{
    Q_OBJECT

public:
    using QValidator::QValidator;

    State validate(QString &input, int &position) const override;
};

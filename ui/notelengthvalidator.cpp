// SPDX-License-Identifier: GPL-3.0-or-later
#include "notelengthvalidator.h"

#include "historyentry.h"

QValidator::State NoteLengthValidator::validate(QString &input, int &position) const
{
    qsizetype excess = HistoryEntry::noteLength(input) - HistoryEntry::MaxNoteLength;
    // What was just put in ends at the cursor: it loses its last characters first, whole.
    while (excess > 0) {
        const int at = position > 0 ? position : int(input.size());
        const int width =
            at >= 2 && input.at(at - 1).isLowSurrogate() && input.at(at - 2).isHighSurrogate() ? 2
                                                                                               : 1;
        input.remove(at - width, width);
        if (position > 0)
            position -= width;
        --excess;
    }
    return Acceptable;
}

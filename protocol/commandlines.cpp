// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandlines.h"

namespace Protocol {

// Builds command lines from a parameter's prefix and the header's constants.
QByteArray setParameterLine(const Parameter &parameter, qint32 wireValue)
{
    return parameter.setParameterPrefix() + QByteArray::number(wireValue) + LineTerminator;
}

QByteArray readRequest()
{
    // The first operand must be a QByteArray: two char arrays cannot be added.
    return QByteArray(ReadRequestLine) + ReadRequestFollowUpLine;
}

QByteArray commandWord(const char *line)
{
    return QByteArray(line).trimmed();
}

} // namespace Protocol

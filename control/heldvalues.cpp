// SPDX-License-Identifier: GPL-3.0-or-later
#include "heldvalues.h"

using namespace Protocol;

// Pairs each sent value with the line count of its sending, so that a merge can keep values newer
// than a report; the held values change only through sent() and take().
void HeldValues::sent(int position, qint32 wire, quint64 lineCount)
{
    held[position] = wire;
    sentAt[position] = lineCount;
}

QList<int> HeldValues::sentAfter(quint64 lineCount) const
{
    QList<int> positions;
    for (int position = 0; position < ParameterCount; ++position) {
        // Strictly greater: a value sent at count 5 is not newer than a request sent at 5.
        if (sentAt[position] > lineCount)
            positions.append(position);
    }
    return positions;
}

HeldValues::Merge HeldValues::merged(const WireValues &reported, quint64 requestSentAt) const
{
    Merge merge{reported, sentAfter(requestSentAt)};
    for (const int position : merge.kept)
        merge.values[position] = held[position];
    return merge;
}

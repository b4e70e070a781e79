// SPDX-License-Identifier: GPL-3.0-or-later
#include "devicerecord.h"

#include <utility>

using namespace Protocol;

// Without both a held set and a flash record there is nothing to compare against, so the answer is
// false and firstReport() rebuilds the flash record from the report.
bool DeviceRecord::showsAsLastSeen(const WireValues &reported, const QList<int> &sentSince) const
{
    if (!held || !flash)
        return false;
    for (int position = 0; position < ParameterCount; ++position) {
        const bool uncertain = sentSince.contains(position) || sentUnreported.contains(position);
        if (!uncertain && reported[position] != (*held)[position])
            return false;
    }
    return true;
}

void DeviceRecord::firstReport(const WireValues &reported)
{
    // Asked first, because the test reads `held` and `sentUnreported`, which are replaced below.
    // On a match flash stays as it was: with flash 5, held 7 and a report of 7, it remains 5.
    if (!showsAsLastSeen(reported)) {
        flash = allKnown(reported);
        for (const int position : std::as_const(sentUnreported))
            (*flash)[position].reset();
    }
    sentUnreported.clear();
    held = reported;
}

void DeviceRecord::reported(const WireValues &values)
{
    held = values;
    sentUnreported.clear();
}

void DeviceRecord::sent(int position, qint32 wire)
{
    if (held)
        (*held)[position] = wire;
    if (!sentUnreported.contains(position))
        sentUnreported.append(position);
}

void DeviceRecord::writing()
{
    if (!flash || !held)
        return;
    // Flash 5 against held 7 becomes unknown, while equal values stay known. An entry already
    // unknown differs from any value and stays unknown.
    for (int position = 0; position < ParameterCount; ++position)
        if ((*flash)[position] != (*held)[position])
            (*flash)[position].reset();
}

void DeviceRecord::written(const WireValues &values)
{
    flash = allKnown(values);
    held = values;
    sentUnreported.clear();
}

DeviceRecord::KnownValues DeviceRecord::allKnown(const WireValues &values)
{
    KnownValues known;
    for (int position = 0; position < ParameterCount; ++position)
        known[position] = values[position];
    return known;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "devicememory.h"

#include <utility>

using namespace Protocol;

void DeviceMemory::connectionStarted(const DeviceRecord &noted)
{
    handover = {};
    if (!noted.isEmpty())
        known = noted;
    else if (flashState.flashValues() && lastHeld)
        known = DeviceRecord{lastHeld, flashState.knownValues(), {}};
    flashState.startConnection();
}

void DeviceMemory::sent(int position, const WireValues &held, bool reported)
{
    if (reported)
        lastHeld = held;
    else if (!sentBefore.contains(position))
        sentBefore.append(position);
}

void DeviceMemory::firstReport(const WireValues &reported)
{
    // A value sent before the first report may be in it (a request lost to garbling makes the
    // report younger than it looks; an earlier connection or program may have sent it), and then
    // what flash holds for it is not known.
    const QList<int> sentSince = std::exchange(sentBefore, {});
    const std::optional<DeviceRecord> last = std::exchange(known, std::nullopt);
    if (last && last->showsAsLastSeen(reported, sentSince)) {
        flashState.restore(*last->flash, reported);
        return;
    }
    QList<int> uncertain = sentSince;
    if (last)
        for (const int position : last->sentUnreported)
            if (!uncertain.contains(position))
                uncertain.append(position);
    flashState.readBack(reported, uncertain);
}

DeviceRecord DeviceMemory::record() const
{
    if (flashState.flashValues()) {
        FlashState flash = flashState;
        if (writing)
            flash.maybeWritten(*writing);
        return {lastHeld, flash.knownValues(), {}};
    }
    DeviceRecord pending = known.value_or(DeviceRecord{});
    for (const int position : sentBefore)
        if (!pending.sentUnreported.contains(position))
            pending.sentUnreported.append(position);
    return pending;
}

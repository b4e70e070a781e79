// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "parametertable.h"

#include <QList>

#include <array>
#include <optional>

// What the last program on a device knew of it, handed to the next one through the device's
// note (OwedAnswersNote): what it held, what its flash holds where that was known, and the
// values sent since the last report that the next report may or may not show. Plain values
// only: a front end keeps its own view of flash (control/'s DeviceMemory) and hands the session
// a record of it; a session nobody hands one (gimbal-cli's) keeps the record itself, by the
// same test of a first report (showsAsLastSeen()).
struct DeviceRecord
{
    // Per position, the value where it is known.
    using KnownValues = std::array<std::optional<qint32>, Protocol::ParameterCount>;

    std::optional<Protocol::WireValues> held;
    std::optional<KnownValues> flash;
    QList<int> sentUnreported;

    bool isEmpty() const { return !held && !flash && sentUnreported.isEmpty(); }
    bool operator==(const DeviceRecord &other) const
    {
        return held == other.held && flash == other.flash && sentUnreported == other.sentUnreported;
    }

    // The device shows what it held when last seen, but for the positions sent since (which it
    // may or may not have taken): its flash is as last known. A device that restarted, or that
    // another hand changed, shows something else.
    bool showsAsLastSeen(const Protocol::WireValues &reported,
                         const QList<int> &sentSince = {}) const;

    // A program that keeps no flash of its own (gimbal-cli) keeps the record with these.
    // The first report of a run: unless it shows the device as last seen, it shows the flash,
    // but for what was sent before it.
    void firstReport(const Protocol::WireValues &reported);
    // A later report, or values the device was seen to take.
    void reported(const Protocol::WireValues &values);
    // A value about to go out; until a report shows it, the device may hold either.
    void sent(int position, qint32 wire);
    // A write to flash about to go out: until a report confirms it, flash is not known where it
    // would change it.
    void writing();
    // A write to flash the device confirmed with these values.
    void written(const Protocol::WireValues &values);

    static KnownValues allKnown(const Protocol::WireValues &values);
};

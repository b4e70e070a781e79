// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "devicerecord.h"
#include "parametertable.h"
#include "valuedifferences.h"

#include <QCoreApplication>
#include <QString>

#include <optional>

// What the controller's flash holds, as far as the window knows: the values of its last Write,
// or, before any Write since Connect, those of the first read-back. A value that differs is one
// the controller forgets at its next restart. A value sent before the first read-back is in that
// report, so what flash holds for it is not known: it counts as not in flash until a Write.
class FlashState
{
    Q_DECLARE_TR_FUNCTIONS(FlashState)

public:
    // A new connection: the flash is unknown until its first read-back.
    void startConnection();
    // `sentBefore`: the positions whose values were sent before the report was asked for.
    void readBack(const Protocol::WireValues &values, const QList<int> &sentBefore = {});
    // `notKnown`: positions whose value in flash the report does not show.
    void written(const Protocol::WireValues &values, const QList<int> &notKnown = {});
    // A write that may or may not have been done: where it would have changed flash, what
    // flash holds is not known.
    void maybeWritten(const Protocol::WireValues &values);

    // What another connection or program knew: `known` where it is, `fill` elsewhere (not
    // known in flash).
    void restore(const DeviceRecord::KnownValues &known, const Protocol::WireValues &fill);
    // Per position, flash's value where known; none while no flash value is.
    std::optional<DeviceRecord::KnownValues> knownValues() const;

    const std::optional<Protocol::WireValues> &flashValues() const { return flash; }
    // Flash's value at `position` is known (false while no flash value is).
    bool isKnown(int position) const;
    // From the flash's value to the current one, in report order; none while unknown. A value
    // whose flash is not known is among them, from the value the report showed.
    QList<Profiles::ValueChange> notInFlash(const Protocol::WireValues &current) const;
    // "Not written to flash:" and one change a line ("Roll P 12 → 15"), or empty when
    // everything is in flash.
    QString closeQuestionText(const Protocol::WireValues &current) const;

private:
    std::optional<Protocol::WireValues> flash;
    QList<int> unknown;
    bool writtenSinceConnect = false;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calibrationsleft.h"
#include "devicerecord.h"
#include "flashstate.h"
#include "parametertable.h"
#include "requestledger.h"

#include <QList>

#include <optional>

// What a program keeps of one device (its identity, however the port is named) from one
// connection to the next: what it held when last seen, what its flash holds, the values sent
// before a connection's first report, the answers it still owes and the calibrations it has not
// finished. The device's note (DeviceRecord) carries the same to the next program, and a note
// newer than this memory wins.
//
// Flash is learnt with a connection's first report: a device that shows what it held when last
// known (but for the values sent since, which it may or may not have taken) keeps the flash
// known then; any other report (a restart on open shows the flash; another hand may have
// changed it) is taken as the flash, but for the values sent since, whose flash is not known.
class DeviceMemory
{
public:
    // A connection opens; `noted`: the device's note, empty when there is none.
    void connectionStarted(const DeviceRecord &noted);
    // A value went out; `held`: what the device is now taken to hold; `reported`: a report of
    // this connection has come.
    void sent(int position, const Protocol::WireValues &held, bool reported);
    // The connection's first report, before values sent since are merged into it.
    void firstReport(const Protocol::WireValues &reported);
    // The values the device is taken to hold after a report.
    void took(const Protocol::WireValues &held) { lastHeld = held; }
    // A write to flash of `held` went out: until it ends, the note does not know flash where
    // it would change it (a program that ends meanwhile cannot tell whether it was done).
    void writeSent(const Protocol::WireValues &held) { writing = held; }
    void writeEnded() { writing.reset(); }

    FlashState &flash() { return flashState; }
    const FlashState &flash() const { return flashState; }
    // Positions this program sent while no report of the connection had come.
    const QList<int> &sentUnreported() const { return sentBefore; }
    RequestLedger::Handover &owed() { return handover; }
    const RequestLedger::Handover &owed() const { return handover; }
    CalibrationsLeft &calibrations() { return calibrationsLeft; }

    // What the note hands on.
    DeviceRecord record() const;

private:
    FlashState flashState;
    std::optional<Protocol::WireValues> lastHeld;
    RequestLedger::Handover handover;
    QList<int> sentBefore;
    CalibrationsLeft calibrationsLeft;
    // What was known when last seen, kept over connections that got no report, for the next
    // first report to confirm.
    std::optional<DeviceRecord> known;
    std::optional<Protocol::WireValues> writing;
};

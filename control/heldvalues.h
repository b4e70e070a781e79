// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "parametertable.h"

#include <QList>

#include <array>

// What the controller is taken to hold, and when each of its values last went out (the
// session's line count once it was out). A report answers a request that went out at some line
// count: a value sent after that is newer than the report, and the controller is taken to hold
// what was sent; the report's value for it is passed over.
class HeldValues
{
public:
    const Protocol::WireValues &values() const { return held; }
    qint32 operator[](int position) const { return held[position]; }

    void sent(int position, qint32 wire, quint64 lineCount);
    // A new connection: nothing of it has gone out yet.
    void startConnection() { sentAt.fill(0); }
    // The positions whose last value went out after line count `lineCount`, in report order.
    QList<int> sentAfter(quint64 lineCount) const;

    struct Merge
    {
        Protocol::WireValues values{};
        // The positions whose newer sent value was kept over the report's.
        QList<int> kept;
    };
    // `reported`, answering a request that went out at line count `requestSentAt`.
    Merge merged(const Protocol::WireValues &reported, quint64 requestSentAt) const;
    void take(const Protocol::WireValues &values) { held = values; }

private:
    Protocol::WireValues held{};
    std::array<quint64, Protocol::ParameterCount> sentAt{};
};

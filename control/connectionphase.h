// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>

// The phase of a connection, moved only by the events of its table: the one copy of its
// transitions. A pair of phase and event the table does not name leaves the phase as it is
// (a read that ends with no report leaves Ready as it is).
class ConnectionPhase
{
public:
    enum class Phase
    {
        Disconnected,
        Connecting,
        NoAnswer,
        Garbled,
        Ready
    };

    enum class Event
    {
        // The port has opened.
        Opened,
        // A read was asked for.
        ReadAsked,
        // A report answered one of the connection's requests.
        ReportTaken,
        // A read ended with no report.
        ReadUnanswered,
        // A read ended with only garbled answers.
        ReadGarbled,
        // Disconnect, or the device went away.
        Closed
    };

    struct Transition
    {
        Phase from;
        Event event;
        Phase to;
    };

    // Every transition, in the order a connection meets them.
    static const QList<Transition> &transitions();
    // Where `event` leads from `from`.
    static Phase next(Phase from, Event event);

    Phase phase() const { return current; }
    bool isConnected() const { return current != Phase::Disconnected; }
    // Moves by the table; true when the phase changed.
    bool take(Event event);

private:
    Phase current = Phase::Disconnected;
};

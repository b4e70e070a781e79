// SPDX-License-Identifier: GPL-3.0-or-later
#include "connectionphase.h"

using Phase = ConnectionPhase::Phase;
using Event = ConnectionPhase::Event;

// Built on the first call and shared by all later ones. No pair of phase and event appears twice,
// so the order of the rows does not affect what next() finds.
const QList<ConnectionPhase::Transition> &ConnectionPhase::transitions()
{
    // The first read's end decides between Ready, NoAnswer and Garbled, whatever earlier
    // connections saw; a report that comes late still connects.
    static const QList<Transition> table{
        {Phase::Disconnected, Event::Opened, Phase::Connecting},
        {Phase::NoAnswer, Event::ReadAsked, Phase::Connecting},
        {Phase::Garbled, Event::ReadAsked, Phase::Connecting},
        {Phase::Connecting, Event::ReportTaken, Phase::Ready},
        {Phase::NoAnswer, Event::ReportTaken, Phase::Ready},
        {Phase::Garbled, Event::ReportTaken, Phase::Ready},
        {Phase::Connecting, Event::ReadUnanswered, Phase::NoAnswer},
        {Phase::Garbled, Event::ReadUnanswered, Phase::NoAnswer},
        {Phase::Connecting, Event::ReadGarbled, Phase::Garbled},
        {Phase::NoAnswer, Event::ReadGarbled, Phase::Garbled},
        {Phase::Connecting, Event::Closed, Phase::Disconnected},
        {Phase::NoAnswer, Event::Closed, Phase::Disconnected},
        {Phase::Garbled, Event::Closed, Phase::Disconnected},
        {Phase::Ready, Event::Closed, Phase::Disconnected},
    };
    return table;
}

// Depends on its arguments alone and changes no connection; take() is what stores the result.
Phase ConnectionPhase::next(Phase from, Event event)
{
    for (const Transition &transition : transitions()) {
        if (transition.from == from && transition.event == event)
            return transition.to;
    }
    // No row matched: Opened while Ready, for example, stays Ready.
    return from;
}

// No row leads back to its own phase, so false means the table has no row for this event in the
// current phase, and the phase was left alone.
bool ConnectionPhase::take(Event event)
{
    const Phase before = current;
    current = next(current, event);
    return current != before;
}

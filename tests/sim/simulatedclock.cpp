// SPDX-License-Identifier: GPL-3.0-or-later
#include "simulatedclock.h"

#include "sessiontimer.h"

#include <algorithm>

namespace {

// A one-shot timer that stands for at most one event on the clock. `due` is that event's number,
// or 0 while the timer is stopped.
class SimulatedTimer : public SessionTimer
{
public:
    SimulatedTimer(SimulatedClock &clock, QObject *parent, const QString &name)
        : SessionTimer(parent)
        , clock(clock)
    {
        setObjectName(name);
    }
    // The event captures this timer and is scheduled without a context, so it must be cancelled
    // before the timer goes.
    ~SimulatedTimer() override { stop(); }

    void start(qint64 milliseconds) override
    {
        stop();
        due = clock.schedule(std::max<qint64>(0, milliseconds), [this] {
            // Cleared before the signal, so a handler sees the timer inactive and may start it
            // again.
            due = 0;
            emit timeout();
        });
    }
    void stop() override
    {
        if (due != 0)
            clock.cancel(std::exchange(due, 0));
    }
    bool isActive() const override { return due != 0; }

private:
    SimulatedClock &clock;
    quint64 due = 0;
};

} // namespace

SessionTimer *SimulatedClock::createTimer(QObject *parent, const QString &name)
{
    return new SimulatedTimer(*this, parent, name);
}

quint64 SimulatedClock::schedule(qint64 delayMs, std::function<void()> event, QObject *context)
{
    const quint64 number = ++scheduled;
    // The key is the due time, then the number, which settles ties. A negative delay counts as 0,
    // so time can't run backwards.
    events.emplace(std::pair(now + std::max<qint64>(0, delayMs), number),
                   Event{std::move(event), context, context != nullptr});
    return number;
}

void SimulatedClock::cancel(quint64 number)
{
    // The key leads with the time, so the number has to be searched for. One that has run or was
    // cancelled already is not found, and nothing happens.
    const auto found = std::find_if(events.begin(), events.end(), [number](const auto &entry) {
        return entry.first.second == number;
    });
    if (found != events.end())
        events.erase(found);
}

qint64 SimulatedClock::nextDueMs() const
{
    return events.empty() ? -1 : events.begin()->first.first;
}

bool SimulatedClock::runNext()
{
    if (events.empty())
        return false;
    const auto first = events.begin();
    now = first->first.first;
    // Taken out of the map before it runs, so the event is free to schedule and cancel others.
    Event event = std::move(first->second);
    events.erase(first);
    // Time has still moved to this event, but the check after each event is skipped.
    if (event.hasContext && !event.context)
        return true;
    event.run();
    if (afterEach)
        afterEach();
    return true;
}

bool SimulatedClock::runUntilQuiet(qint64 horizonMs, qint64 limitMs)
{
    const qint64 limit = now + limitMs;
    // The horizon counts from the last event run. With 500 ms, events at 400 and 800 run from time
    // 0, and one at 1400 stays.
    while (!events.empty() && nextDueMs() - now <= horizonMs) {
        if (nextDueMs() > limit)
            return false;
        runNext();
    }
    return true;
}

void SimulatedClock::advance(qint64 milliseconds)
{
    const qint64 until = now + milliseconds;
    while (!events.empty() && nextDueMs() <= until)
        runNext();
    now = until;
}

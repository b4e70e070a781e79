// SPDX-License-Identifier: GPL-3.0-or-later
#include "manualclock.h"

#include "sessionenvironment.h"
#include "sessiontimer.h"

#include <algorithm>

// Time for tests, moved by hand: timers from createTimer() read the clock's now through a
// reference and note when they are due, and advance() steps now from one due time to the next. The
// clock must therefore outlive any timer that is still started.
class ManualTimer : public SessionTimer
{
public:
    ManualTimer(QObject *parent, const QString &name, const qint64 &now)
        : SessionTimer(parent)
        , now(now)
    {
        setObjectName(name);
    }

    void start(qint64 milliseconds) override
    {
        dueAt = now + std::max<qint64>(0, milliseconds);
        active = true;
    }
    void stop() override { active = false; }
    bool isActive() const override { return active; }

    qint64 due() const { return dueAt; }
    void fire()
    {
        // Cleared before the signal, so a slot that starts the timer again leaves it active.
        active = false;
        emit timeout();
    }

private:
    const qint64 &now;
    qint64 dueAt = 0;
    bool active = false;
};

qint64 ManualClock::sharedMs() const
{
    return SessionEnvironment::system().clock().sharedMs() + now;
}

SessionTimer *ManualClock::createTimer(QObject *parent, const QString &name)
{
    auto *timer = new ManualTimer(parent, name, now);
    timers.append(timer);
    return timer;
}

void ManualClock::advance(qint64 milliseconds)
{
    const qint64 until = now + milliseconds;
    // Searched afresh each round, as a slot may start, stop or delete timers. A timer that
    // restarts itself for 100 ms fires at 100 and 200 during advance(250) from 0.
    while (ManualTimer *timer = nextDue(until)) {
        now = timer->due();
        timer->fire();
    }
    now = until;
    timers.removeAll(nullptr);
}

ManualTimer *ManualClock::nextDue(qint64 until) const
{
    ManualTimer *next = nullptr;
    for (const QPointer<ManualTimer> &timer : timers) {
        // With the strict comparison, timers due at the same moment fire in the order they were
        // created.
        if (timer && timer->isActive() && timer->due() <= until &&
            (!next || timer->due() < next->due()))
            next = timer;
    }
    return next;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "systemclock.h"

#include "sessiontimer.h"

#include <QDateTime>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace {

// Supplies real time on two scales: nowMs() counts from this clock's construction, so its values
// mean nothing to another run, while sharedMs() counts from the epoch. Timers wrap a QTimer and
// pass its timeout on.
class SystemTimer : public SessionTimer
{
public:
    SystemTimer(QObject *parent, const QString &name)
        : SessionTimer(parent)
        , timer(new QTimer(this))
    {
        setObjectName(name);
        // The timer carries the name too: a test may end a wait at once by restarting it.
        timer->setObjectName(name);
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        connect(timer, &QTimer::timeout, this, &SessionTimer::timeout);
    }

    void start(qint64 milliseconds) override
    {
        // A wait of -5 becomes 0, and one beyond the int range is cut to 2147483647 ms (about 24.8
        // days) instead of wrapping.
        timer->start(int(std::clamp<qint64>(milliseconds, 0, std::numeric_limits<int>::max())));
    }
    void stop() override { timer->stop(); }
    bool isActive() const override { return timer->isActive(); }

private:
    QTimer *timer;
};

} // namespace

SystemClock::SystemClock()
{
    sinceStart.start();
}

qint64 SystemClock::nowMs() const
{
    return sinceStart.elapsed();
}

qint64 SystemClock::sharedMs() const
{
    // Wall time, so unlike nowMs() it can jump when the machine's time is set.
    return QDateTime::currentMSecsSinceEpoch();
}

SessionTimer *SystemClock::createTimer(QObject *parent, const QString &name)
{
    return new SystemTimer(parent, name);
}

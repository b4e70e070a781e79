// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sessionclock.h"

#include <QElapsedTimer>

// The machine's monotonic clock, with precise Qt timers: a coarse timer may fire 5 % early,
// which for a board still restarting is too soon.
class SystemClock : public SessionClock
{
public:
    SystemClock();

    qint64 nowMs() const override;
    qint64 sharedMs() const override;
    SessionTimer *createTimer(QObject *parent, const QString &name = QString()) override;

private:
    QElapsedTimer sinceStart;
};

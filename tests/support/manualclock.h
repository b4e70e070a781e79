// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sessionclock.h"

#include <QList>
#include <QPointer>

class ManualTimer;

// A session clock that stands still until the test moves it: a wait of half a minute passes in
// no time. Its timers fire, in the order they are due, only inside advance().
class ManualClock : public SessionClock
{
public:
    qint64 nowMs() const override { return now; }
    // Other runs on the machine go by the machine's shared clock; this one is ahead of it by
    // what the test has moved it.
    qint64 sharedMs() const override;
    SessionTimer *createTimer(QObject *parent, const QString &name = QString()) override;

    // Moves the clock on by `milliseconds`, firing every timer due on the way.
    void advance(qint64 milliseconds);

private:
    ManualTimer *nextDue(qint64 until) const;

    qint64 now = 0;
    QList<QPointer<ManualTimer>> timers;
};

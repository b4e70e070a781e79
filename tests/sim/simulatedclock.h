// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sessionclock.h"

#include <QPointer>

#include <functional>
#include <map>
#include <utility>

// A clock that moves only when its world advances it. Events run in the order of their time;
// events due at the same time run in the order they were scheduled, so a run repeats exactly.
// The clock runs share (the owed-answers note's) is the same clock set at a fixed date, so
// every session of one world agrees on it, and a time taken from the wrong one shows.
class SimulatedClock : public SessionClock
{
public:
    // 2024-01-01 00:00 UTC: what the shared clock says when the world starts.
    static constexpr qint64 SharedEpochMs = 1704067200000;

    qint64 nowMs() const override { return now; }
    qint64 sharedMs() const override { return SharedEpochMs + now; }
    SessionTimer *createTimer(QObject *parent, const QString &name = QString()) override;

    // Runs `event` `delayMs` from now, unless `context` is gone by then; the event's number.
    quint64 schedule(qint64 delayMs, std::function<void()> event, QObject *context = nullptr);
    void cancel(quint64 number);
    // When the next event is due; -1 when none is.
    qint64 nextDueMs() const;
    // Moves to the next event and runs it; false when none is due.
    bool runNext();
    // Runs every event due within `horizonMs` of the last one run, until none is: the line is
    // quiet. False when `limitMs` from now passed first (something keeps waking itself up).
    bool runUntilQuiet(qint64 horizonMs, qint64 limitMs);
    // Runs the events due within `milliseconds` from now, then stands there.
    void advance(qint64 milliseconds);
    // Called after every event run, to check what must hold at every moment.
    void setAfterEachEvent(std::function<void()> check) { afterEach = std::move(check); }

private:
    struct Event
    {
        std::function<void()> run;
        QPointer<QObject> context;
        bool hasContext;
    };

    qint64 now = 0;
    quint64 scheduled = 0;
    std::map<std::pair<qint64, quint64>, Event> events;
    std::function<void()> afterEach;
};

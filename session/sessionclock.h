// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QObject;
class SessionTimer;

// The time a session and a controller go by. The system's runs with the machine; a simulated
// one moves only when its world says so, which makes a run repeatable.
class SessionClock
{
public:
    virtual ~SessionClock() = default;

    // Milliseconds on a clock that never goes back.
    virtual qint64 nowMs() const = 0;
    // Milliseconds on a clock that every run on the machine shares (the note of owed answers
    // outlives a run); a world of its own may go by nowMs().
    virtual qint64 sharedMs() const { return nowMs(); }
    // A single-shot timer owned by `parent`; `name` is its object name, for diagnostics.
    virtual SessionTimer *createTimer(QObject *parent, const QString &name = QString()) = 0;
};

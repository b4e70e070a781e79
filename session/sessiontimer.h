// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

// A single-shot timer of a SessionClock: the system's, or a simulated world's.
class SessionTimer : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Starts it afresh: timeout() comes `milliseconds` from now on its clock.
    virtual void start(qint64 milliseconds) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

signals:
    void timeout();
};

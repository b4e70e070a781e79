// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

// Turns the signals that end a command-line program (Ctrl-C, SIGTERM, a closed terminal; on
// Windows the console's Ctrl-C, Ctrl-Break and close events) into an `interrupted` signal on the
// event loop, so a command can stop where it stands and say what it had done. The handler
// itself only records the number and wakes the loop.
class InterruptWatch : public QObject
{
    Q_OBJECT

public:
    explicit InterruptWatch(QObject *parent = nullptr);
    ~InterruptWatch() override;

    // The watch of this process, while one exists.
    static InterruptWatch *instance();
    // The number of the first signal received (SIGINT 2, SIGTERM 15, SIGHUP 1), or 0. Safe to
    // ask at any time, also outside the event loop.
    static int pendingSignal();

signals:
    void interrupted(int signalNumber);

private:
    Q_INVOKABLE void deliver();
};

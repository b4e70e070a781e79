// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

// Turns a request from outside to end the program (SIGTERM, SIGHUP, SIGINT) into a signal on
// the event loop, so that the window can close as Exit does and let go of its port and the
// port's lock file. The handler itself only wakes the loop; a second such request ends the
// program at once. Windows keeps no lock files and frees a port with its process, so there it
// watches nothing.
class TerminationWatch : public QObject
{
    Q_OBJECT

public:
    explicit TerminationWatch(QObject *parent = nullptr);
    ~TerminationWatch() override;

signals:
    void terminationRequested(int signalNumber);
};

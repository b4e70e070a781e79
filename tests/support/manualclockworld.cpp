// SPDX-License-Identifier: GPL-3.0-or-later
#include "manualclockworld.h"

// Hands links and device names on to the system environment, so that only the clock is the test's
// own.
ByteLink *ManualClockWorld::createLink(const QString &portName, QObject *parent)
{
    return SessionEnvironment::system().createLink(portName, parent);
}

QString ManualClockWorld::deviceIdentity(const QString &portName) const
{
    return SessionEnvironment::system().deviceIdentity(portName);
}

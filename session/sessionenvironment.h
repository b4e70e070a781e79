// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class ByteLink;
class QObject;
class SessionClock;

// What a session needs of the world around it: a clock, a line to a named port, and the one
// name of the device a port name reaches. system() is the machine's: serial ports and its
// clock. A simulated world gives lines in memory and a clock it moves itself.
class SessionEnvironment
{
public:
    virtual ~SessionEnvironment() = default;

    virtual SessionClock &clock() = 0;
    virtual ByteLink *createLink(const QString &portName, QObject *parent) = 0;
    // ttyUSB0, /dev/ttyUSB0 and a by-id link to it are one device (portIdentity()).
    virtual QString deviceIdentity(const QString &portName) const = 0;
    // The folder only this user can enter where every program on a device keeps what it left
    // owed (OwedAnswersNote); empty for none. The machine's unless a world shares one of its
    // own among the programs it plays.
    virtual QString runtimeFolder() const;

    static SessionEnvironment &system();
};

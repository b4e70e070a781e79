// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sessionenvironment.h"
#include "simulatedboard.h"
#include "simulatedclock.h"

#include <QByteArray>
#include <QHash>
#include <QStringList>

// Two simulated boards on lines in memory under one simulated clock. The first is reached by
// two names, as a by-id link and the tty it points to are one device; the second by one.
// Everything that happens (bytes both ways, what the boards do) goes into one transcript with
// its time, so two runs can be compared byte for byte. A world starts and ends with no
// owed-answers note of its devices: what an earlier world left is no part of this one.
class SimulatedWorld : public SessionEnvironment
{
public:
    static inline const QString FirstById = QStringLiteral("/dev/serial/by-id/usb-Gimbal_A");
    static inline const QString FirstTty = QStringLiteral("ttyUSB0");
    static inline const QString SecondTty = QStringLiteral("ttyUSB1");
    static QStringList portNames() { return {FirstById, FirstTty, SecondTty}; }

    SimulatedWorld();
    ~SimulatedWorld() override;

    SessionClock &clock() override { return simulatedClock; }
    ByteLink *createLink(const QString &portName, QObject *parent) override;
    QString deviceIdentity(const QString &portName) const override;
    // None while the machine gives no folder of the user's own: no program leaves a note, and
    // a window's next connection to a device has only what its last one handed on in memory.
    QString runtimeFolder() const override;
    void setRuntimeFolderAvailable(bool available) { hasRuntimeFolder = available; }

    SimulatedClock &time() { return simulatedClock; }
    // The board a port name reaches; null for none.
    SimulatedBoard *board(const QString &portName) const;
    SimulatedBoard &board(int index) { return index == 0 ? first : second; }
    // The two boards trade their tty names (each pulled out and plugged into the other's
    // port); the by-id link stays with the first board.
    void swapPorts();
    // The number of the last link made, which a board records for what it was sent on.
    int lastLink() const { return links; }

    void note(const QByteArray &what);
    const QByteArray &transcript() const { return log; }

private:
    void removeOwedNotes() const;

    SimulatedClock simulatedClock;
    QByteArray log;
    SimulatedBoard first;
    SimulatedBoard second;
    int links = 0;
    bool swapped = false;
    bool hasRuntimeFolder = true;
};

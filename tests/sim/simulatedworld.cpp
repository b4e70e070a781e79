// SPDX-License-Identifier: GPL-3.0-or-later
#include "simulatedworld.h"

#include "memorylink.h"
#include "owedanswersnote.h"

using namespace Protocol;

namespace {

WireValues valuesOfFirst()
{
    return {20000, 290, 12000, 18000, 310, 10000, 120, 110, -45, 45, -30, 30, -300, 500, 7};
}

WireValues valuesOfSecond()
{
    return {15000, 150, 9000, 14000, 200, 8000, 100, 90, -40, 40, -25, 25, 100, -200, 5};
}

} // namespace

SimulatedWorld::SimulatedWorld()
    : first(simulatedClock, valuesOfFirst(), [this](const QByteArray &what) { note("A " + what); })
    , second(simulatedClock, valuesOfSecond(),
             [this](const QByteArray &what) { note("B " + what); })
{
    removeOwedNotes();
}

SimulatedWorld::~SimulatedWorld()
{
    removeOwedNotes();
}

// The three names cover both identities whether or not the ports are swapped, so one pass clears
// the notes of both boards.
void SimulatedWorld::removeOwedNotes() const
{
    for (const QString &name : portNames())
        OwedAnswersNote(deviceIdentity(name)).remove();
}

ByteLink *SimulatedWorld::createLink(const QString &portName, QObject *parent)
{
    SimulatedBoard *reached = board(portName);
    // A name that reaches no board is marked B too. Links are numbered from 1, which leaves 0 for
    // a board without a line (lineNumberNow).
    const QByteArray side = reached == &first ? "A " : "B ";
    return new MemoryLink(
        portName, reached, ++links, [this, side](const QByteArray &what) { note(side + what); },
        parent);
}

QString SimulatedWorld::deviceIdentity(const QString &portName) const
{
    // After a swap ttyUSB0 gives usb-Gimbal_B and ttyUSB1 gives usb-Gimbal_A, while the by-id name
    // gives usb-Gimbal_A either way. A name that is none of the three comes back unchanged.
    const bool reachesFirst = portName == FirstById || (portName == FirstTty && !swapped) ||
                              (portName == SecondTty && swapped);
    if (reachesFirst)
        return QStringLiteral("usb-Gimbal_A");
    if (portName == FirstTty || portName == SecondTty)
        return QStringLiteral("usb-Gimbal_B");
    return portName;
}

QString SimulatedWorld::runtimeFolder() const
{
    return hasRuntimeFolder ? SessionEnvironment::runtimeFolder() : QString();
}

SimulatedBoard *SimulatedWorld::board(const QString &portName) const
{
    // The boards are the world's own; a caller may make them misbehave.
    auto *world = const_cast<SimulatedWorld *>(this);
    const QString identity = deviceIdentity(portName);
    if (identity == QLatin1StringView("usb-Gimbal_A"))
        return &world->first;
    if (identity == QLatin1StringView("usb-Gimbal_B"))
        return &world->second;
    return nullptr;
}

void SimulatedWorld::swapPorts()
{
    note("the boards trade ports");
    // Both lines are dropped before the names change over, so no link stays attached to a board
    // its port no longer reaches.
    first.vanish();
    second.vanish();
    swapped = !swapped;
}

void SimulatedWorld::note(const QByteArray &what)
{
    // One line for each happening: at one second a swap reads "1000 the boards trade ports".
    log += QByteArray::number(simulatedClock.nowMs()) + ' ' + what + '\n';
}

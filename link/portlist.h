// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "portdescription.h"

#include <QList>
#include <QStringList>

#include <functional>

// One serial port as the system lists it.
struct PortEntry
{
    QString name;
    QString systemLocation;
};

// Names of the serial ports the system enumerates, in its order, as QSerialPort opens them.
QStringList enumeratedPortNames();

// The same ports with what the system knows about each, and whether this user may open it.
QList<PortDescription> describedPorts();

// The names worth offering. macOS lists every port twice, as /dev/cu.* (callout: opens at once)
// and /dev/tty.* (dial-in: waits for carrier); only the callout devices are useful here.
QStringList offeredPortNames(const QList<PortEntry> &ports, bool calloutDevicesOnly);

// The ports to offer: names given on the command line first, then the enumerated ones.
QStringList portChoices(const QStringList &givenNames, const QStringList &enumeratedNames);
QList<PortDescription> portChoices(const QStringList &givenNames,
                                   const QList<PortDescription> &enumerated);

// Ports known by name alone.
QList<PortDescription> namedPorts(const QStringList &names);

// Which entry to choose for the user (an index into `offered`, -1 when it is empty): the port
// given with --port when exactly one was; else the port of the newest read-back when it is
// listed; else the only USB serial adapter when there is exactly one; else the first. Nothing
// is opened: the choice rests on what the list says. `newestReadBackPort` names the port of the
// newest read-back in the history; it is asked only when the choice depends on it.
int likelyPortIndex(const QList<PortDescription> &offered,
                    const std::function<QString()> &newestReadBackPort = {});

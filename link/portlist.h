// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QStringList>

// One serial port as the system lists it.
struct PortEntry
{
    QString name;
    QString systemLocation;
};

// Names of the serial ports the system enumerates, in its order, as QSerialPort opens them.
QStringList enumeratedPortNames();

// The names worth offering. macOS lists every port twice, as /dev/cu.* (callout: opens at once)
// and /dev/tty.* (dial-in: waits for carrier); only the callout devices are useful here.
QStringList offeredPortNames(const QList<PortEntry> &ports, bool calloutDevicesOnly);

// The ports to offer: names given on the command line first, then the enumerated ones.
QStringList portChoices(const QStringList &givenNames, const QStringList &enumeratedNames);

// SPDX-License-Identifier: GPL-3.0-or-later
#include "portlist.h"

#include <QOperatingSystemVersion>
#include <QSerialPortInfo>

QStringList enumeratedPortNames()
{
    QList<PortEntry> entries;
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &port : ports)
        entries.append({port.portName(), port.systemLocation()});
    // macOS lists each port twice; only the call-out device (cu.*) opens without waiting for
    // a carrier.
    return offeredPortNames(entries, QOperatingSystemVersion::currentType() ==
                                         QOperatingSystemVersion::MacOS);
}

QStringList offeredPortNames(const QList<PortEntry> &ports, bool calloutDevicesOnly)
{
    QStringList names;
    for (const PortEntry &port : ports) {
        if (calloutDevicesOnly && !port.systemLocation.startsWith(QLatin1StringView("/dev/cu.")))
            continue;
        names.append(port.name);
    }
    return names;
}

QStringList portChoices(const QStringList &givenNames, const QStringList &enumeratedNames)
{
    return givenNames + enumeratedNames;
}

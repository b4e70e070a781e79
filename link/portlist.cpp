// SPDX-License-Identifier: GPL-3.0-or-later
#include "portlist.h"

#include "portdiagnosis.h"

#include <QOperatingSystemVersion>
#include <QSerialPortInfo>

#include <algorithm>

namespace {

// macOS lists each port twice; only the call-out device (cu.*) opens without waiting for a
// carrier.
bool calloutDevicesOnly()
{
    return QOperatingSystemVersion::currentType() == QOperatingSystemVersion::MacOS;
}

// With the flag false each port passes. With it true, /dev/cu.usbserial-1 is kept and
// /dev/tty.usbserial-1 is dropped. The test is on the system location, since the short port name
// lacks the /dev/ prefix.
bool isOffered(const QString &systemLocation, bool calloutDevicesOnly)
{
    return !calloutDevicesOnly || systemLocation.startsWith(QLatin1StringView("/dev/cu."));
}

PortDescription describe(const QSerialPortInfo &port)
{
    PortDescription described;
    described.name = port.portName();
    described.systemLocation = port.systemLocation();
    described.description = port.description();
    described.manufacturer = port.manufacturer();
    described.serialNumber = port.serialNumber();
    // QSerialPortInfo returns 0 for an identifier it lacks, so this flag is what tells a missing
    // id from a real one. Both must be present for it to hold.
    described.hasUsbIds = port.hasVendorIdentifier() && port.hasProductIdentifier();
    described.vendorId = port.vendorIdentifier();
    described.productId = port.productIdentifier();
    described.accessProblem = PortDiagnosis::accessProblem(port.systemLocation());
    return described;
}

// The only entry for which `matches` holds, or -1 when there is none or more than one.
template <typename Predicate> int onlyMatch(const QList<PortDescription> &ports, Predicate matches)
{
    // Counting first rules out ambiguity: matches at indexes 1 and 3 count as 2 and give -1, while
    // a single match at 3 gives 3. The predicate runs again in the search below, so it must answer
    // the same way both times.
    if (std::count_if(ports.cbegin(), ports.cend(), matches) != 1)
        return -1;
    return int(std::find_if(ports.cbegin(), ports.cend(), matches) - ports.cbegin());
}

} // namespace

QStringList enumeratedPortNames()
{
    QList<PortEntry> entries;
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &port : ports)
        entries.append({port.portName(), port.systemLocation()});
    return offeredPortNames(entries, calloutDevicesOnly());
}

QList<PortDescription> describedPorts()
{
    QList<PortDescription> described;
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &port : ports) {
        // Filtering comes before describe(), so the access check there is not run for ports that
        // are left out.
        if (isOffered(port.systemLocation(), calloutDevicesOnly()))
            described.append(describe(port));
    }
    return described;
}

QStringList offeredPortNames(const QList<PortEntry> &ports, bool calloutDevicesOnly)
{
    QStringList names;
    for (const PortEntry &port : ports) {
        if (isOffered(port.systemLocation, calloutDevicesOnly))
            names.append(port.name);
    }
    return names;
}

QStringList portChoices(const QStringList &givenNames, const QStringList &enumeratedNames)
{
    // Nothing is merged: a name that is both given and enumerated appears twice.
    return givenNames + enumeratedNames;
}

QList<PortDescription> portChoices(const QStringList &givenNames,
                                   const QList<PortDescription> &enumerated)
{
    QList<PortDescription> choices = namedPorts(givenNames);
    // The mark is what likelyPortIndex() looks for. An enumerated entry for the same port is not
    // marked here, so one given name still counts as one.
    for (PortDescription &port : choices)
        port.given = true;
    return choices + enumerated;
}

QList<PortDescription> namedPorts(const QStringList &names)
{
    QList<PortDescription> ports;
    for (const QString &name : names) {
        PortDescription port;
        port.name = name;
        ports.append(port);
    }
    return ports;
}

int likelyPortIndex(const QList<PortDescription> &offered,
                    const std::function<QString()> &newestReadBackPort)
{
    if (offered.isEmpty())
        return -1;
    // Index 0 is a valid match, hence the test against 0 rather than for truth. Two given ports
    // yield -1 and the later rules decide.
    if (const int given = onlyMatch(offered, [](const PortDescription &p) { return p.given; });
        given >= 0)
        return given;
    // The port the controller was last read on is the likeliest, when it is listed.
    if (offered.size() > 1 && newestReadBackPort) {
        // Reached only with a callable set, as calling an empty std::function throws. A single
        // entry skips the question, because the answer is 0 whatever the history says.
        const QString port = newestReadBackPort();
        if (const int last =
                onlyMatch(offered, [&port](const PortDescription &p) { return p.isNamedBy(port); });
            last >= 0)
            return last;
    }
    if (const int adapter =
            onlyMatch(offered, [](const PortDescription &p) { return p.isUsbAdapter(); });
        adapter >= 0)
        return adapter;
    // The list is not empty here, so 0 is a valid index, also when several adapters tie.
    return 0;
}

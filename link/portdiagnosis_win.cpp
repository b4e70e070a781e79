// SPDX-License-Identifier: GPL-3.0-or-later
// Windows names no holder of a port and keeps no lock files; it says "access denied" when another
// program has the port open.
#include "portdiagnosis.h"
#include "portdiagnosis_p.h"

#include <QCoreApplication>
#include <QSerialPortInfo>

#include <algorithm>

namespace PortDiagnosis {

// Explains a failed open from the list of present ports and the system's error text alone.
// platformFailureReason() does all the work; the other functions return their input or an empty
// result, so that shared callers need no special case for this platform.
QString devicePath(const QString &portName)
{
    return portName;
}

QStringList lockFolders()
{
    return {};
}

QList<Holder> holdersOf(const QString &)
{
    return {};
}

QString accessProblem(const QString &)
{
    return {};
}

QString platformFailureReason(const QString &portName, const QString &systemError)
{
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    const bool listed = std::any_of(ports.cbegin(), ports.cend(), [&](const QSerialPortInfo &p) {
        // Port names on Windows ignore case, so "com3" finds COM3.
        return p.portName().compare(portName, Qt::CaseInsensitive) == 0;
    });
    // Comes before the error text is looked at, since a port that is not there needs other advice
    // than one that is busy.
    if (!listed)
        return QCoreApplication::translate("PortDiagnosis",
                                           "%1 does not exist: the adapter is not plugged in, "
                                           "its driver is missing (CH340 and CP210x adapters "
                                           "need one), or Windows gave it another COM number.")
            .arg(portName);
    if (systemError.contains(QLatin1StringView("denied"), Qt::CaseInsensitive))
        return QCoreApplication::translate("PortDiagnosis",
                                           "%1 is in use by another program (Windows says "
                                           "\"access denied\"): close the other program, such "
                                           "as a terminal or another configurator.")
            .arg(portName);
    // With no text from here, openFailureReason() names the port and quotes systemError.
    return {};
}

} // namespace PortDiagnosis

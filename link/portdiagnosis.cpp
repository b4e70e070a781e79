// SPDX-License-Identifier: GPL-3.0-or-later
#include "portdiagnosis.h"
#include "portdiagnosis_p.h"

#include <QCoreApplication>

namespace PortDiagnosis {

// Holds the part of the diagnosis that is the same on each platform: the lock file's name, the
// wording of holders and the final message. openFailureReason() answers an empty port name itself,
// then asks platformFailureReason(), and quotes the system's own error only when that gives no
// text.
QString lockFileName(const QString &devicePath)
{
    QString name = devicePath;
    // Only a leading /dev/ is dropped; the slashes that remain become underscores, so "/dev/pts/3"
    // gives "LCK..pts_3", a single file name within the lock folder.
    if (name.startsWith(QLatin1StringView("/dev/")))
        name.remove(0, 5);
    return QStringLiteral("LCK..") + name.replace(u'/', u'_');
}

QString describeHolders(const QList<Holder> &holders)
{
    QStringList names;
    for (const Holder &holder : holders) {
        // Any process names itself, and lock files are written by others: show no control
        // characters from them on a terminal.
        QString program = holder.program;
        program.removeIf([](QChar c) { return !c.isPrint(); });
        names.append(QCoreApplication::translate("PortDiagnosis", "%1 (pid %2)")
                         .arg(program.isEmpty() ? QStringLiteral("?") : program)
                         .arg(holder.pid));
    }
    return names.join(QCoreApplication::translate("PortDiagnosis", ", "));
}

QString openFailureReason(const QString &portName, const QString &systemError)
{
    if (portName.isEmpty())
        return QCoreApplication::translate("PortDiagnosis",
                                           "No serial port is chosen: plug the adapter in, then "
                                           "pick it from the list.");
    if (const QString reason = platformFailureReason(portName, systemError); !reason.isEmpty())
        return reason;
    return QCoreApplication::translate("PortDiagnosis", "%1 could not be opened: %2.")
        .arg(devicePath(portName), systemError);
}

} // namespace PortDiagnosis

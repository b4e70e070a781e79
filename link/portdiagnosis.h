// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Why a serial port will not open, in plain words, so that a user can fix it.
namespace PortDiagnosis {

struct Holder
{
    qint64 pid = 0;
    QString program;
};

// "ttyUSB0" as the device path QSerialPort opens ("/dev/ttyUSB0"); a path stays as it is.
QString devicePath(const QString &portName);

// Other processes that have the device open or hold its lock file, where the system tells.
QList<Holder> holdersOf(const QString &devicePath);
// "brltty (pid 812), ModemManager (pid 640)"
QString describeHolders(const QList<Holder> &holders);

// Why this user may not read and write the device, with the usual fix where one is right;
// empty when the user may.
QString accessProblem(const QString &devicePath);

// The folders where QSerialPort keeps its lock files ("LCK..<name>"), in its order; none on
// systems that keep no such files.
QStringList lockFolders();
// The name of the device's lock file in those folders: "LCK..ttyUSB0" for "/dev/ttyUSB0".
QString lockFileName(const QString &devicePath);

// The reason an open of the port failed: missing, not permitted, or held by another program.
QString openFailureReason(const QString &portName, const QString &systemError);

} // namespace PortDiagnosis

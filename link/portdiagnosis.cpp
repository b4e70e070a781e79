// SPDX-License-Identifier: GPL-3.0-or-later
#include "portdiagnosis.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSerialPortInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

namespace PortDiagnosis {

namespace {

#ifdef Q_OS_UNIX
QString programOf(qint64 pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(comm.read(256)).trimmed();
}

bool isRunning(qint64 pid)
{
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

// QSerialPort's own lock: "LCK..<name>" holding the holder's pid and program name.
std::optional<Holder> lockFileHolder(const QString &devicePath)
{
    QString name = devicePath;
    if (name.startsWith(QLatin1StringView("/dev/")))
        name.remove(0, 5);
    name.replace(u'/', u'_');
    for (const char *directory : {"/var/lock", "/run/lock", "/tmp", "/var/spool/locks",
                                  "/var/spool/uucp", "/etc/locks", "/var/lock/lockdev"}) {
        QFile lock(QLatin1StringView(directory) + QLatin1StringView("/LCK..") + name);
        if (!lock.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> lines = lock.read(4096).split('\n');
        bool ok = false;
        const qint64 pid = lines.value(0).trimmed().toLongLong(&ok);
        if (!ok || !isRunning(pid))
            continue;
        const QString program = programOf(pid);
        return Holder{pid, program.isEmpty() ? QString::fromLocal8Bit(lines.value(1)) : program};
    }
    return std::nullopt;
}

// Whether the path is surely no terminal, told without opening it: opening a real serial port
// raises DTR and restarts many boards. Devices sysfs does not list (pseudo-terminals) pass.
bool isSurelyNotATerminal(const QString &devicePath)
{
    struct stat status = {};
    if (::stat(QFile::encodeName(devicePath).constData(), &status) != 0)
        return false;
    if (!S_ISCHR(status.st_mode))
        return true;
    const QString sysfs = QStringLiteral("/sys/dev/char/%1:%2/subsystem")
                              .arg(major(status.st_rdev))
                              .arg(minor(status.st_rdev));
    const QString subsystem = QFile::symLinkTarget(sysfs);
    if (subsystem.isEmpty())
        // No sysfs (a container): only the memory devices, /dev/null among them, are sure.
        return major(status.st_rdev) == 1;
    return QFileInfo(subsystem).fileName() != QLatin1StringView("tty");
}

// Every process with a descriptor on the device, as far as /proc lets this user see.
QList<Holder> processesWithDeviceOpen(const QString &devicePath)
{
    QList<Holder> holders;
    const QString target = QFileInfo(devicePath).canonicalFilePath();
    if (target.isEmpty())
        return holders;
    const qint64 self = QCoreApplication::applicationPid();
    const QStringList processes =
        QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : processes) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok || pid == self)
            continue;
        const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(pid));
        const QStringList fds = descriptors.entryList(QDir::System | QDir::NoDotAndDotDot);
        for (const QString &fd : fds) {
            if (QFile::symLinkTarget(descriptors.filePath(fd)) == target) {
                holders.append({pid, programOf(pid)});
                break;
            }
        }
    }
    return holders;
}
#endif

} // namespace

QString devicePath(const QString &portName)
{
#ifdef Q_OS_UNIX
    if (!portName.startsWith(u'/'))
        return QStringLiteral("/dev/") + portName;
#endif
    return portName;
}

QList<Holder> holdersOf(const QString &devicePath)
{
    QList<Holder> holders;
#ifdef Q_OS_UNIX
    if (const std::optional<Holder> locker = lockFileHolder(devicePath);
        locker && locker->pid != QCoreApplication::applicationPid())
        holders.append(*locker);
    for (const Holder &holder : processesWithDeviceOpen(devicePath)) {
        const bool known = std::any_of(holders.cbegin(), holders.cend(),
                                       [&](const Holder &h) { return h.pid == holder.pid; });
        if (!known)
            holders.append(holder);
    }
#else
    Q_UNUSED(devicePath);
#endif
    return holders;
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
    return names.join(QStringLiteral(", "));
}

QString accessProblem(const QString &devicePath)
{
#ifdef Q_OS_UNIX
    const QByteArray path = QFile::encodeName(devicePath);
    // The effective ids open the device, so they are the ones to ask about.
    if (::faccessat(AT_FDCWD, path.constData(), R_OK | W_OK, AT_EACCESS) == 0)
        return {};
    const int accessError = errno;
    struct stat status = {};
    if (accessError != EACCES || ::stat(path.constData(), &status) != 0)
        return QString::fromLocal8Bit(std::strerror(accessError));
    const struct group *owner = ::getgrgid(status.st_gid);
    const QString group =
        owner ? QString::fromLocal8Bit(owner->gr_name) : QString::number(status.st_gid);
    const bool groupMayUse = (status.st_mode & S_IRGRP) && (status.st_mode & S_IWGRP);
    if (groupMayUse && status.st_gid != 0)
        return QCoreApplication::translate(
                   "PortDiagnosis",
                   "permission denied: the device belongs to the group \"%1\". Fix: sudo usermod "
                   "-aG %1 $USER, then log out and in again.")
            .arg(group);
    return QCoreApplication::translate("PortDiagnosis",
                                       "permission denied: the device is owned by group \"%1\" "
                                       "with mode %2, so joining a group will not help; a udev "
                                       "rule or the system's administrator must grant access.")
        .arg(group)
        .arg(status.st_mode & 07777, 4, 8, QLatin1Char('0'));
#else
    Q_UNUSED(devicePath);
    return {};
#endif
}

QString openFailureReason(const QString &portName, const QString &systemError)
{
    if (portName.isEmpty())
        return QCoreApplication::translate("PortDiagnosis",
                                           "No serial port is chosen: plug the adapter in, then "
                                           "pick it from the list.");
    const QString path = devicePath(portName);
#ifdef Q_OS_UNIX
    if (!QFileInfo::exists(path))
        return QCoreApplication::translate("PortDiagnosis",
                                           "The device %1 does not exist: the adapter is not "
                                           "plugged in, or it came back under another name.")
            .arg(path);
    if (isSurelyNotATerminal(path))
        return QCoreApplication::translate("PortDiagnosis",
                                           "%1 is not a serial port: pick the adapter's port "
                                           "(such as /dev/ttyUSB0) from the list.")
            .arg(path);
    if (const QString problem = accessProblem(path); !problem.isEmpty())
        return QCoreApplication::translate("PortDiagnosis", "%1: %2").arg(path, problem);
    if (const QList<Holder> holders = holdersOf(path); !holders.isEmpty())
        return QCoreApplication::translate("PortDiagnosis", "%1 is in use by another program: %2.")
            .arg(path, describeHolders(holders));
#elif defined(Q_OS_WIN)
    // Windows names no holder and says "access denied" when another program has the port.
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    const bool listed = std::any_of(ports.cbegin(), ports.cend(), [&](const QSerialPortInfo &p) {
        return p.portName().compare(portName, Qt::CaseInsensitive) == 0;
    });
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
#endif
    return QCoreApplication::translate("PortDiagnosis", "%1 could not be opened: %2.")
        .arg(path, systemError);
}

} // namespace PortDiagnosis

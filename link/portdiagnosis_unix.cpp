// SPDX-License-Identifier: GPL-3.0-or-later
// Unix tells who holds a device through /proc and through the lock files QSerialPort keeps.
#include "portdiagnosis.h"
#include "portdiagnosis_p.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace PortDiagnosis {

namespace {

// Finds out why a device will not open from the file system, /proc and the lock files, without
// opening the device itself. platformFailureReason() asks in a fixed order and gives the first
// reason found: missing, no terminal, not permitted, held by a running process, and last a lock
// whose holder has ended. Holders come from two sources, lock files and open descriptors, which
// holdersOf() merges by pid.
QString programOf(qint64 pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(comm.read(256)).trimmed();
}

bool isRunning(qint64 pid)
{
    // Signal 0 delivers nothing and only tests the pid; EPERM means the process exists but belongs
    // to someone else. Zero and negative numbers are refused first, because kill() takes them for
    // groups of processes.
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

QString userName(uid_t uid)
{
    const struct passwd *entry = ::getpwuid(uid);
    // A uid without an account is shown as its number.
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(uid);
}

// QSerialPort's own lock: "LCK..<name>" holding the holder's pid and program name.
struct LockFile
{
    QString path;
    // The pid is 0 when the first line of the file is not a number.
    Holder holder;
    // The user who owns the file on disk, not something read from its text.
    QString owner;
    bool holderRuns = false;
};

// Gives nothing for a file that is absent, unreadable or not regular. A file without a usable pid
// still gives a result, with holderRuns false, so staleLockReason() can report it.
std::optional<LockFile> readLockFile(const QString &path)
{
    QFile lock(path);
    if (!lock.open(QIODevice::ReadOnly))
        return std::nullopt;
    struct stat status = {};
    // Asked of the open descriptor rather than the path, so that type and owner belong to the very
    // file read below.
    if (::fstat(lock.handle(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    // The read is bounded, and value() gives an empty line where one is missing, so an empty file
    // or one with only a pid is no special case.
    const QList<QByteArray> lines = lock.read(4096).split('\n');
    bool ok = false;
    const qint64 pid = lines.value(0).trimmed().toLongLong(&ok);
    LockFile found{path,
                   {ok ? pid : 0, QString::fromLocal8Bit(lines.value(1)).trimmed()},
                   userName(status.st_uid),
                   ok && isRunning(pid)};
    if (found.holderRuns) {
        // The name the running process has now is preferred; the one in the file stays when /proc
        // gives none.
        if (const QString program = programOf(pid); !program.isEmpty())
            found.holder.program = program;
    }
    return found;
}

// The processes named in any lock file of the device that still run.
QList<Holder> lockHolders(const QString &devicePath)
{
    QList<Holder> holders;
    for (const QString &directory : lockFolders()) {
        // Two of the folders may be one directory, as where /var/lock links to /run/lock, so a
        // holder can appear twice here; holdersOf() drops the repeat.
        if (const std::optional<LockFile> lock =
                readLockFile(directory + u'/' + lockFileName(devicePath));
            lock && lock->holderRuns)
            holders.append(lock->holder);
    }
    return holders;
}

// The lock file QSerialPort takes for the device here: in the first folder it may read where
// the file is or where it may make one.
std::optional<LockFile> lockFileInUse(const QString &devicePath)
{
    for (const QString &directory : lockFolders()) {
        const QFileInfo folder(directory);
        const QString path = directory + u'/' + lockFileName(devicePath);
        // Passes over a folder that cannot be read, or that has no lock file yet and cannot take
        // one. The first folder left decides, even when its file then gives nothing.
        if (!folder.isReadable() || (!QFile::exists(path) && !folder.isWritable()))
            continue;
        return readLockFile(path);
    }
    return std::nullopt;
}

// Whether the path is surely no terminal, told without opening it: opening a real serial port
// raises DTR and restarts many boards. Devices sysfs does not list (pseudo-terminals) pass.
bool isSurelyNotATerminal(const QString &devicePath)
{
    struct stat status = {};
    // A failed stat() proves nothing about the device, so the answer is not "surely".
    if (::stat(QFile::encodeName(devicePath).constData(), &status) != 0)
        return false;
    if (!S_ISCHR(status.st_mode))
        return true;
    const QString sysfs = QStringLiteral("/sys/dev/char/%1:%2/subsystem")
                              .arg(major(status.st_rdev))
                              .arg(minor(status.st_rdev));
    // The last part of the link's target names the kind of device: for 188:0 the link is
    // /sys/dev/char/188:0/subsystem, and a serial port's ends in "tty".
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
    // The descriptor links in /proc hold resolved paths, so a by-id link must be resolved too
    // before the two can be equal.
    const QString target = QFileInfo(devicePath).canonicalFilePath();
    if (target.isEmpty())
        return holders;
    const qint64 self = QCoreApplication::applicationPid();
    const QStringList processes =
        QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : processes) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        // Entries that are not numbers, such as /proc/sys, are no processes.
        if (!ok || pid == self)
            continue;
        const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(pid));
        // QDir counts links to device files as system entries and leaves them out without this
        // flag. A folder this user may not read gives an empty list, and its process is passed
        // over.
        const QStringList fds = descriptors.entryList(QDir::System | QDir::NoDotAndDotDot);
        for (const QString &fd : fds) {
            if (QFile::symLinkTarget(descriptors.filePath(fd)) == target) {
                holders.append({pid, programOf(pid)});
                // One match is enough, so a process with several descriptors on the device is
                // listed once.
                break;
            }
        }
    }
    return holders;
}

// A lock whose holder has ended blocks everyone who may not remove it (the lock folder is
// sticky), until someone does.
QString staleLockReason(const QString &devicePath)
{
    // Only the lock file that would be used here matters; a stale one in a later folder does not
    // explain the failure.
    const std::optional<LockFile> lock = lockFileInUse(devicePath);
    if (!lock || lock->holderRuns)
        return {};
    const QString holder = lock->holder.pid > 0
                               ? describeHolders({lock->holder})
                               : QCoreApplication::translate("PortDiagnosis", "a program");
    return QCoreApplication::translate(
               "PortDiagnosis",
               "%1 is locked by the file %2, left behind by %3 of the user %4, which no longer "
               "runs. Remove the file (as that user, or as root: sudo rm %2), then connect "
               "again.")
        .arg(devicePath, lock->path, holder, lock->owner);
}

} // namespace

QStringList lockFolders()
{
    // lockFileInUse() stops at the first usable folder, so changing this order can change which
    // lock file is reported.
    return {QStringLiteral("/var/lock"),
            QStringLiteral("/etc/locks"),
            QStringLiteral("/var/spool/locks"),
            QStringLiteral("/var/spool/uucp"),
            QStringLiteral("/tmp"),
            QStringLiteral("/var/tmp"),
            QStringLiteral("/var/lock/lockdev"),
            QStringLiteral("/run/lock"),
            QStandardPaths::writableLocation(QStandardPaths::TempLocation)};
}

QString devicePath(const QString &portName)
{
    if (!portName.startsWith(u'/'))
        return QStringLiteral("/dev/") + portName;
    return portName;
}

QList<Holder> holdersOf(const QString &devicePath)
{
    QList<Holder> holders;
    const qint64 self = QCoreApplication::applicationPid();
    // Lock holders come first, so their entry is the one kept when a process is found both ways.
    // This program is left out here as well, since a lock file may name it.
    for (const Holder &holder : lockHolders(devicePath) + processesWithDeviceOpen(devicePath)) {
        const bool known = std::any_of(holders.cbegin(), holders.cend(),
                                       [&](const Holder &h) { return h.pid == holder.pid; });
        if (!known && holder.pid != self)
            holders.append(holder);
    }
    return holders;
}

QString accessProblem(const QString &devicePath)
{
    const QByteArray path = QFile::encodeName(devicePath);
    // The effective ids open the device, so they are the ones to ask about.
    if (::faccessat(AT_FDCWD, path.constData(), R_OK | W_OK, AT_EACCESS) == 0)
        return {};
    // Saved at once, because the stat() below may overwrite errno.
    const int accessError = errno;
    struct stat status = {};
    // Groups and modes explain only EACCES; for other errors, or when the device cannot be
    // examined, the system's own words are given.
    if (accessError != EACCES || ::stat(path.constData(), &status) != 0)
        return QString::fromLocal8Bit(std::strerror(accessError));
    const struct group *owner = ::getgrgid(status.st_gid);
    const QString group =
        owner ? QString::fromLocal8Bit(owner->gr_name) : QString::number(status.st_gid);
    // Joining the group helps only if it may both read and write, and membership of group 0 is
    // never suggested. Mode 0660 with an ordinary group gets the usermod advice, mode 0600 the
    // text below.
    const bool groupMayUse = (status.st_mode & S_IRGRP) && (status.st_mode & S_IWGRP);
    if (groupMayUse && status.st_gid != 0)
        return QCoreApplication::translate(
                   "PortDiagnosis",
                   "permission denied: the device belongs to the group \"%1\". Fix: sudo usermod "
                   "-aG %1 $USER, then log out and in again.")
            .arg(group);
    // The mask drops the file type, so a character device with st_mode 020600 is shown as 0600.
    return QCoreApplication::translate("PortDiagnosis",
                                       "permission denied: the device is owned by group \"%1\" "
                                       "with mode %2, so joining a group will not help; a udev "
                                       "rule or the system's administrator must grant access.")
        .arg(group)
        .arg(status.st_mode & 07777, 4, 8, QLatin1Char('0'));
}

QString platformFailureReason(const QString &portName, const QString &)
{
    const QString path = devicePath(portName);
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
    // A stale lock is looked for only once no running holder was found; an empty answer makes
    // openFailureReason() quote the system's error.
    return staleLockReason(path);
}

} // namespace PortDiagnosis

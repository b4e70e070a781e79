// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtimefolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RuntimeFolder {

namespace {

QString userName(uid_t uid)
{
    const struct passwd *entry = ::getpwuid(uid);
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(uid);
}

// Why `folder` is not this user's private folder, or nothing when it is. The folder is opened
// without following a link and then looked at through the descriptor, so what is checked is
// what would be used. A folder just made here gets its mode set, whatever the umask did.
QString problemWith(const QString &folder, bool madeHere)
{
    const int fd = ::open(QFile::encodeName(folder).constData(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        struct stat entry = {};
        if (error == ELOOP ||
            (::lstat(QFile::encodeName(folder).constData(), &entry) == 0 && S_ISLNK(entry.st_mode)))
            return QCoreApplication::translate("RuntimeFolder", "%1 is a symbolic link")
                .arg(folder);
        if (error == ENOTDIR)
            return QCoreApplication::translate("RuntimeFolder", "%1 is no folder").arg(folder);
        return QStringLiteral("%1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(error)));
    }
    struct stat status = {};
    QString problem;
    if (::fstat(fd, &status) != 0)
        problem =
            QStringLiteral("%1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
    else if (status.st_uid != ::geteuid())
        problem = QCoreApplication::translate("RuntimeFolder",
                                              "%1 belongs to the user %2 (uid %3), not to you")
                      .arg(folder, userName(status.st_uid))
                      .arg(status.st_uid);
    else if (madeHere && (status.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0)
        problem =
            QStringLiteral("%1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
    else if (!madeHere && (status.st_mode & 07777) != 0700)
        problem = QCoreApplication::translate("RuntimeFolder", "%1 has the mode %2, not 0700")
                      .arg(folder)
                      .arg(status.st_mode & 07777, 4, 8, QLatin1Char('0'));
    ::close(fd);
    return problem;
}

} // namespace

Choice choose()
{
    // What QStandardPaths would invent and announce when the session has none is not wanted:
    // only a folder that is really this user's.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) &&
        problemWith(runtime, false).isEmpty())
        return {runtime, {}};
    const QString folder =
        QDir(QDir::tempPath()).filePath(QStringLiteral("gimbal-config-%1").arg(::geteuid()));
    const bool madeHere = ::mkdir(QFile::encodeName(folder).constData(), 0700) == 0;
    if (!madeHere && errno != EEXIST)
        return {{},
                QStringLiteral("%1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno)))};
    if (QString problem = problemWith(folder, madeHere); !problem.isEmpty())
        return {{}, problem};
    return {folder, {}};
}

} // namespace RuntimeFolder

// SPDX-License-Identifier: GPL-3.0-or-later
#include "profilefile.h"

#include "interruptwatch.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace ProfileFile {

namespace {

// A file half-made when the user stopped the program is removed, never put in place.
bool interrupted()
{
    return InterruptWatch::pendingSignal() != 0;
}

Result interruptedResult(const QString &fileName)
{
    return {Failure::SystemError, QStringLiteral("%1: interrupted").arg(fileName), {}};
}

Result refused(const QString &error)
{
    return {Failure::Refused, error, {}};
}

#ifdef Q_OS_UNIX
Result systemError(const QString &fileName, int error)
{
    return {Failure::SystemError,
            QStringLiteral("%1: %2").arg(fileName, QString::fromLocal8Bit(std::strerror(error))),
            {}};
}

bool writeAll(int fd, const QByteArray &contents)
{
    qsizetype done = 0;
    while (done < contents.size()) {
        const ssize_t n = ::write(fd, contents.constData() + done, size_t(contents.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Writes, syncs and closes; on failure errno tells why and the descriptor is closed.
bool writeSyncClose(int fd, const QByteArray &contents)
{
    const bool written = writeAll(fd, contents) && ::fsync(fd) == 0;
    const int writeError = errno;
    const bool closed = ::close(fd) == 0;
    if (!written)
        errno = writeError;
    return written && closed;
}

void syncDirectoryOf(const QString &fileName)
{
    const QByteArray directory = QFile::encodeName(QFileInfo(fileName).absolutePath());
    const int fd = ::open(directory.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a directory");
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    return QStringLiteral("not a regular file");
}
#endif

} // namespace

Result writeReplacing(const QString &fileName, const QByteArray &contents)
{
#ifdef Q_OS_UNIX
    // A symlink to a regular file is followed, so the link itself stays.
    QString target = fileName;
    struct stat status = {};
    // A new file gets what the user's umask allows; a replaced one keeps its mode.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode_t mode = 0666 & ~mask;
    if (::stat(QFile::encodeName(fileName).constData(), &status) == 0) {
        if (!S_ISREG(status.st_mode))
            return refused(QStringLiteral("%1 is %2; only regular files are written")
                               .arg(fileName, kindOf(status.st_mode)));
        target = QFileInfo(fileName).canonicalFilePath();
        mode = status.st_mode & 07777;
    } else if (errno != ENOENT) {
        return systemError(fileName, errno);
    }
    QByteArray temporary = QFile::encodeName(target) + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return systemError(fileName, errno);
    ::fchmod(fd, mode);
    const bool written = writeSyncClose(fd, contents);
    if (written && interrupted()) {
        ::unlink(temporary.constData());
        return interruptedResult(fileName);
    }
    if (!written || ::rename(temporary.constData(), QFile::encodeName(target).constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return systemError(fileName, error);
    }
    syncDirectoryOf(target);
    return {};
#else
    if (QFileInfo(fileName).exists() && !QFileInfo(fileName).isFile())
        return refused(QStringLiteral("%1 is not a regular file; only regular files are written")
                           .arg(fileName));
    QSaveFile file(fileName);
    const bool written =
        file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size() && file.flush();
    if (written && interrupted()) {
        file.cancelWriting();
        file.commit();
        return interruptedResult(fileName);
    }
    if (!written || !file.commit())
        return {
            Failure::SystemError, QStringLiteral("%1: %2").arg(fileName, file.errorString()), {}};
    return {};
#endif
}

Result createNew(const QString &baseName, const QString &suffix, const QByteArray &contents)
{
    for (int attempt = 1; attempt < 1000; ++attempt) {
        const QString name =
            baseName + (attempt == 1 ? QString() : QStringLiteral("-%1").arg(attempt)) + suffix;
#ifdef Q_OS_UNIX
        const QByteArray path = QFile::encodeName(name);
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return systemError(name, errno);
        if (!writeSyncClose(fd, contents)) {
            const int error = errno;
            ::unlink(path.constData()); // ours alone: made exclusively above
            return systemError(name, error);
        }
        if (interrupted()) {
            ::unlink(path.constData());
            return interruptedResult(name);
        }
        syncDirectoryOf(name);
        return {Failure::None, {}, name};
#else
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (file.exists())
                continue;
            return {Failure::SystemError, file.errorString(), {}};
        }
        if (file.write(contents) != contents.size() || !file.flush()) {
            const QString error = file.errorString();
            file.remove();
            return {Failure::SystemError, QStringLiteral("%1: %2").arg(name, error), {}};
        }
        if (interrupted()) {
            file.remove();
            return interruptedResult(name);
        }
        return {Failure::None, {}, name};
#endif
    }
    return {
        Failure::SystemError, QStringLiteral("no free name for %1%2").arg(baseName, suffix), {}};
}

Result readBounded(const QString &fileName, QByteArray *contents)
{
    QFile file;
    if (fileName == QLatin1StringView("-")) {
        if (!file.open(stdin, QIODevice::ReadOnly))
            return {Failure::SystemError, file.errorString(), {}};
    } else {
#ifdef Q_OS_UNIX
        // Non-blocking, so that opening a FIFO cannot hang before it is refused.
        const int fd =
            ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return {Failure::Refused,
                    QStringLiteral("cannot read %1: %2")
                        .arg(fileName, QString::fromLocal8Bit(std::strerror(errno))),
                    {}};
        struct stat status = {};
        if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
            ::close(fd);
            return refused(QStringLiteral("%1 is %2; a profile must be a regular file")
                               .arg(fileName, kindOf(status.st_mode)));
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            return {Failure::SystemError, file.errorString(), {}};
        }
#else
        file.setFileName(fileName);
        if (!QFileInfo(fileName).isFile())
            return refused(QStringLiteral("%1 is not a regular file").arg(fileName));
        if (!file.open(QIODevice::ReadOnly))
            return {Failure::Refused,
                    QStringLiteral("cannot read %1: %2").arg(fileName, file.errorString()),
                    {}};
#endif
    }
    *contents = file.read(MaxProfileBytes + 1);
    if (contents->size() > MaxProfileBytes)
        return refused(QStringLiteral("%1 is larger than %2 bytes; not a profile")
                           .arg(fileName)
                           .arg(MaxProfileBytes));
    return {};
}

} // namespace ProfileFile

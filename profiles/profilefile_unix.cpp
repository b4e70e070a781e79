// SPDX-License-Identifier: GPL-3.0-or-later
#include "profilefileplatform.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ProfileFile {

namespace {

// Does the file work with POSIX and Linux calls. replace and createComplete write a temporary file
// beside the target and then move it into place, so the final name never shows a partial file;
// createExclusive writes under the final name itself and removes it again on failure. All three
// write through writeSyncClose and end with syncDirectoryOf. Reasons travel in errno, so it is
// saved before any cleanup call that could change it.
Failure systemError(const QString &fileName, int error)
{
    return {Failure::Kind::FileSystemError,
            QStringLiteral("%1: %2").arg(fileName, QString::fromLocal8Bit(std::strerror(error)))};
}

// write() may take only part of the data, so this goes on from `done` until all is written. Empty
// contents succeed without a call.
bool writeAll(int fd, const QByteArray &contents)
{
    qsizetype done = 0;
    while (done < contents.size()) {
        const ssize_t n = ::write(fd, contents.constData() + done, size_t(contents.size() - done));
        // A signal interrupted the call before anything was written; the same bytes are tried
        // again.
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
    // close() may overwrite errno, so the reason for a failed write or sync is kept and put back.
    // If only close() fails, its own errno stands.
    const int writeError = errno;
    const bool closed = ::close(fd) == 0;
    if (!written)
        errno = writeError;
    return written && closed;
}

// A new or renamed entry belongs to the folder, which syncing the file alone need not cover. The
// result is ignored: the file is already in place by then.
void syncDirectoryOf(const QString &fileName)
{
    const QByteArray directory = QFile::encodeName(QFileInfo(fileName).absolutePath());
    const int fd = ::open(directory.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// A mode of 0, as openRegular passes when fstat fails, matches none of the tests and gets the
// general text.
QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QCoreApplication::translate("ProfileFile", "a directory");
    if (S_ISFIFO(mode))
        return QCoreApplication::translate("ProfileFile", "a FIFO");
    if (S_ISSOCK(mode))
        return QCoreApplication::translate("ProfileFile", "a socket");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QCoreApplication::translate("ProfileFile", "a device");
    return QCoreApplication::translate("ProfileFile", "not a regular file");
}

QString userName(uid_t uid)
{
    // getpwuid returns storage that a later call may overwrite, so the name is copied at once. A
    // uid without an account is shown as its number.
    const passwd *entry = ::getpwuid(uid);
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(uid);
}

// "r--r--r--", as ls shows them.
QString permissionsText(mode_t mode)
{
    QString text;
    const char letters[] = "rwx";
    // Bits 8, 7 and 6 pick r, w and x, and the pattern repeats for group and others: 0444 has bits
    // 8, 5 and 2 set.
    for (int bit = 8; bit >= 0; --bit)
        text += (mode & (1u << bit)) ? QLatin1Char(letters[(8 - bit) % 3]) : QLatin1Char('-');
    return text;
}

// Renaming over a file needs only the folder's permission, so the file's own say is asked
// here: a profile that is read-only or someone else's is not replaced.
Failure replacingNotPermitted(const QString &fileName, const struct stat &status)
{
    // The effective user counts, so even root is refused for a file that belongs to someone else.
    if (status.st_uid != ::geteuid())
        return Failure{Failure::Kind::FileNotPermitted,
                       QCoreApplication::translate(
                           "ProfileFile",
                           "%1 belongs to the user %2 (uid %3), not to you; a profile is only "
                           "replaced by its owner")
                           .arg(fileName, userName(status.st_uid))
                           .arg(status.st_uid)};
    // The owner was settled above, so only the owner's write bit matters: 0644 passes, 0444 does
    // not.
    if (!(status.st_mode & S_IWUSR))
        return Failure{
            Failure::Kind::FileNotPermitted,
            QCoreApplication::translate("ProfileFile", "%1 is read-only (its permissions are %2)")
                .arg(fileName, permissionsText(status.st_mode))};
    return {};
}

} // namespace

namespace Platform {

qsizetype maxFileNameLength(const QString &folder)
{
    // pathconf gives -1 when it fails or when there is no limit; 255 is used then.
    const long limit = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    return limit > 0 ? qsizetype(limit) : 255;
}

// The limit counts encoded bytes, not characters: in UTF-8 an "ü" takes two.
qsizetype fileNameLength(const QString &fileName)
{
    return QFile::encodeName(fileName).size();
}

Failure replace(const QString &fileName, const QByteArray &contents, const Cancelled &cancelled)
{
    // A symlink to a regular file is followed, so the link itself stays.
    QString target = fileName;
    struct stat status = {};
    // A new file gets what the user's umask allows; a replaced one keeps its mode.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // The mask can only be read by setting it, so it is put back at once. With a mask of 022 a new
    // file gets 0644.
    mode_t mode = 0666 & ~mask;
    if (::stat(QFile::encodeName(fileName).constData(), &status) == 0) {
        if (!S_ISREG(status.st_mode))
            return refused(QCoreApplication::translate("ProfileFile",
                                                       "%1 is %2; only regular files are written")
                               .arg(fileName, kindOf(status.st_mode)));
        if (const Failure notPermitted = replacingNotPermitted(fileName, status))
            return notPermitted;
        // With the link resolved, the temporary file is made beside the real file, and the rename
        // replaces that file instead of the link.
        target = QFileInfo(fileName).canonicalFilePath();
        // Keeps the permission bits and drops the file type that st_mode also carries.
        mode = status.st_mode & 07777;
    } else if (errno != ENOENT) {
        return systemError(fileName, errno);
    }
    const QString temporaryTail = QStringLiteral(".XXXXXX");
    // The same folder keeps both names on one file system, which rename() needs. mkstemp fills in
    // the six X in this buffer.
    QByteArray temporary = QFile::encodeName(fittedPath(target, temporaryTail) + temporaryTail);
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return systemError(fileName, errno);
    ::fchmod(fd, mode);
    const bool written = writeSyncClose(fd, contents);
    // Asked after the slow write and just before the rename, the last moment at which the old file
    // is still untouched.
    if (written && wasCancelled(cancelled)) {
        ::unlink(temporary.constData());
        return cancelledFailure(fileName);
    }
    // The rename is skipped when the write failed, so errno belongs to whichever step went wrong.
    if (!written || ::rename(temporary.constData(), QFile::encodeName(target).constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return systemError(fileName, error);
    }
    syncDirectoryOf(target);
    return {};
}

Failure createExclusive(const QString &fileName, const QByteArray &contents,
                        const Cancelled &cancelled)
{
    const QByteArray path = QFile::encodeName(fileName);
    // O_EXCL makes the test for a taken name and the creation one step, so two programs cannot
    // both get the name.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    // Kept apart from other errors because createBackup answers it by trying the next number.
    if (fd < 0 && errno == EEXIST)
        return nameTaken(fileName);
    if (fd < 0)
        return systemError(fileName, errno);
    if (!writeSyncClose(fd, contents)) {
        const int error = errno;
        ::unlink(path.constData()); // ours alone: made exclusively above
        return systemError(fileName, error);
    }
    // The file already exists under its final name here, so cancelling has to remove it.
    if (wasCancelled(cancelled)) {
        ::unlink(path.constData());
        return cancelledFailure(fileName);
    }
    syncDirectoryOf(fileName);
    return Failure();
}

Failure createComplete(const QString &fileName, const QByteArray &contents)
{
    const QByteArray target = QFile::encodeName(fileName);
    QByteArray temporary = target + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return systemError(fileName, errno);
    // mkstemp creates the file for its owner only; it is opened up to what the umask allows, such
    // as 0640 with a mask of 027.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    if (!writeSyncClose(fd, contents)) {
        const int error = errno;
        ::unlink(temporary.constData());
        return systemError(fileName, error);
    }
    // Atomic and never replacing; a file system without it takes a hard link, which fails on
    // a taken name just the same.
    int moved = ::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, target.constData(),
                            RENAME_NOREPLACE);
    // EINVAL means the file system does not support the flag, ENOSYS that the kernel lacks the
    // call. A taken name gives EEXIST and does not lead to the link.
    const bool linking = moved != 0 && (errno == EINVAL || errno == ENOSYS);
    // A successful link leaves the file with two names, so the temporary one is removed below even
    // then.
    if (linking)
        moved = ::link(temporary.constData(), target.constData());
    // Holds the error of the last call that failed, and is looked at only if `moved` is not 0.
    const int error = errno;
    // After a rename the temporary name is no longer ours to remove.
    if (moved != 0 || linking)
        ::unlink(temporary.constData());
    if (moved != 0 && error == EEXIST)
        return nameTaken(fileName);
    if (moved != 0)
        return systemError(fileName, error);
    syncDirectoryOf(fileName);
    return Failure();
}

Failure openRegular(const QString &fileName, QFile *file)
{
    // Non-blocking, so that opening a FIFO cannot hang before it is refused.
    const int fd =
        ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return refused(QCoreApplication::translate("ProfileFile", "cannot read %1: %2")
                           .arg(fileName, QString::fromLocal8Bit(std::strerror(errno))));
    // The open descriptor is examined, not the path, so the file checked is the very one that will
    // be read, even if the name changes hands meanwhile.
    struct stat status = {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return refused(
            QCoreApplication::translate("ProfileFile", "%1 is %2; a profile must be a regular file")
                .arg(fileName, kindOf(status.st_mode)));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // With AutoCloseHandle the QFile owns the descriptor once this succeeds; until then it has to
    // be closed here.
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {Failure::Kind::FileSystemError, file->errorString()};
    }
    return {};
}

} // namespace Platform

} // namespace ProfileFile

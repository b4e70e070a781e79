// SPDX-License-Identifier: GPL-3.0-or-later
#include "instanceguard.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

QString userIdentity()
{
#ifdef Q_OS_UNIX
    return QString::number(::getuid());
#else
    return qEnvironmentVariable("USERNAME");
#endif
}

QString loginSession()
{
#if defined(Q_OS_WIN)
    // The session the process runs in (console, each remote desktop, each fast-switched user),
    // as Windows counts them; SESSIONNAME is "Console" for every local one.
    DWORD session = 0;
    if (ProcessIdToSessionId(GetCurrentProcessId(), &session))
        return QStringLiteral("session%1").arg(session);
    return {};
#elif defined(Q_OS_UNIX)
    return qEnvironmentVariable("XDG_SESSION_ID");
#else
    return {};
#endif
}

// Environment text ends up in a file name: keep it to a harmless alphabet.
QString fileNameSafe(QString text)
{
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_.-]"));
    return text.replace(unsafe, QStringLiteral("_"));
}

} // namespace

InstanceGuard::InstanceGuard(const QString &id, const QString &directory)
    : path(QDir(directory).filePath(lockFileName(id)))
{}

QString InstanceGuard::lockFileName(const QString &id)
{
    QString name = fileNameSafe(id) + QLatin1Char('-') + fileNameSafe(userIdentity());
    const QString session = loginSession();
    if (!session.isEmpty())
        name += QLatin1Char('-') + fileNameSafe(session);
    return name + QStringLiteral(".lock");
}

QString InstanceGuard::defaultDirectory()
{
#ifdef Q_OS_UNIX
    // QStandardPaths invents and announces a directory when the session has none; we only want
    // the real one.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return QDir::tempPath();
#endif
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

InstanceGuard::~InstanceGuard()
{
#ifdef Q_OS_UNIX
    if (descriptor >= 0)
        ::close(descriptor);
#endif
}

InstanceGuard::Outcome InstanceGuard::acquire()
{
    if (decided)
        return outcome;
    decided = true;
    outcome = lockFile();
    return outcome;
}

#ifdef Q_OS_UNIX

// The kernel lets go of the lock when its holder ends, however it ends, so a lock file left
// behind never blocks the next copy; and unlike QLockFile nothing is synced to disk, which
// cost a few milliseconds of every start.
InstanceGuard::Outcome InstanceGuard::lockFile()
{
    descriptor = ::open(QFile::encodeName(path).constData(),
                        O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0)
        return Outcome::Unavailable;
    int result;
    do
        result = ::flock(descriptor, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result == 0)
        return Outcome::Acquired;
    const Outcome failure = errno == EWOULDBLOCK ? Outcome::HeldElsewhere : Outcome::Unavailable;
    ::close(descriptor);
    descriptor = -1;
    return failure;
}

#else

InstanceGuard::Outcome InstanceGuard::lockFile()
{
    lock = std::make_unique<QLockFile>(path);
    // Never take a live holder's lock over, however old; a dead holder's lock counts as free.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0))
        return Outcome::Acquired;
    return lock->error() == QLockFile::LockFailedError ? Outcome::HeldElsewhere
                                                       : Outcome::Unavailable;
}

#endif

// SPDX-License-Identifier: GPL-3.0-or-later
// An flock on a file in the user's runtime folder.
#include "instanceguard.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

QString InstanceGuard::userIdentity()
{
    return QString::number(::getuid());
}

QString InstanceGuard::loginSession()
{
    return qEnvironmentVariable("XDG_SESSION_ID");
}

InstanceGuard::~InstanceGuard()
{
    if (descriptor >= 0)
        ::close(descriptor);
}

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

// SPDX-License-Identifier: GPL-3.0-or-later
// Qt's lock file, named for the user and the Windows login session.
#include "instanceguard.h"

#include <windows.h>

QString InstanceGuard::userIdentity()
{
    return qEnvironmentVariable("USERNAME");
}

// The session the process runs in (console, each remote desktop, each fast-switched user), as
// Windows counts them; SESSIONNAME is "Console" for every local one.
QString InstanceGuard::loginSession()
{
    DWORD session = 0;
    if (ProcessIdToSessionId(GetCurrentProcessId(), &session))
        return QStringLiteral("session%1").arg(session);
    return {};
}

InstanceGuard::~InstanceGuard() = default;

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

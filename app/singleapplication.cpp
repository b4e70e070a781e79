// SPDX-License-Identifier: GPL-3.0-or-later
#include "singleapplication.h"

#include <cstdio>

SingleApplication::SingleApplication(const QString &id, int &argc, char **argv)
    : QApplication(argc, argv)
    , guard(id)
{}

bool SingleApplication::isRunning()
{
    switch (guard.acquire()) {
    case InstanceGuard::Outcome::Acquired:
        return false;
    case InstanceGuard::Outcome::HeldElsewhere:
        return true;
    case InstanceGuard::Outcome::Unavailable:
        break;
    }
    // Better a second copy than none at all when the lock cannot even be made. Without a runtime
    // folder, its reason has been printed already.
    if (guard.lockFilePath().isEmpty())
        std::fprintf(stderr, "%s: starting without the single-copy check\n",
                     qPrintable(applicationName()));
    else
        std::fprintf(stderr, "warning: cannot create %s; starting without the single-copy check\n",
                     qPrintable(guard.lockFilePath()));
    return false;
}

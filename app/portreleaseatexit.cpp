// SPDX-License-Identifier: GPL-3.0-or-later
#include "portreleaseatexit.h"

#include "seriallink.h"

#include <QPointer>

#include <cstdlib>

namespace {

// A guarded pointer to the owner lets the exit handler do nothing once that object is gone.
QPointer<QObject> linksOwner;

void releasePorts()
{
    if (!linksOwner)
        return;
    const QList<SerialLink *> links = linksOwner->findChildren<SerialLink *>();
    for (SerialLink *link : links)
        link->close();
}

} // namespace

void releasePortsAtExit(QObject *owner)
{
    // The static registers the handler once, however often the owner changes.
    static const bool registered = std::atexit(releasePorts) == 0;
    Q_UNUSED(registered);
    linksOwner = owner;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// A hung-up descriptor, seen with poll(); written bytes waited for with Qt's own wait.
#include "seriallink.h"

#include <QAbstractEventDispatcher>

#include <algorithm>

#include <poll.h>

void SerialLink::watchForHangUp(bool watch)
{
    // Since Qt 6.7.1 a hung-up descriptor is no read error: the read notifier fires on every
    // pass of the event loop and no signal says why. Look at the descriptor whenever the loop
    // wakes (cheap, and at once when it spins) and on a slow timer (when it sleeps).
    QObject::disconnect(wakeUpCheck);
    if (!watch) {
        hangUpTimer.stop();
        return;
    }
    hangUpTimer.start();
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(thread()))
        wakeUpCheck = connect(dispatcher, &QAbstractEventDispatcher::awake, this,
                              &SerialLink::checkForHangUp);
}

void SerialLink::checkForHangUp()
{
    if (!port.isOpen() || releasingLostDevice)
        return;
    pollfd descriptor{int(port.handle()), POLLIN, 0};
    if (::poll(&descriptor, 1, 0) == 1 && (descriptor.revents & (POLLHUP | POLLERR | POLLNVAL)))
        releaseLostDevice();
}

void SerialLink::drainQueuedBytes(const QDeadlineTimer &deadline)
{
    while (port.bytesToWrite() > 0 && !deadline.hasExpired()) {
        if (!port.waitForBytesWritten(
                int(std::min<qint64>(CloseDrainMs, deadline.remainingTime()))))
            break;
    }
}

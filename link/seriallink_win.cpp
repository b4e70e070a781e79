// SPDX-License-Identifier: GPL-3.0-or-later
// Windows reports a removed device as a resource error, which the link handles already.
#include "seriallink.h"

#include <QCoreApplication>

#include <algorithm>

#include <windows.h>

void SerialLink::watchForHangUp(bool) {}

void SerialLink::checkForHangUp() {}

// Qt for Windows' waitForBytesWritten() may take a completion its queue no longer holds (after
// the event loop handled two at once) and read through a null pointer. So the write completions
// are delivered here instead: only what the port's own helpers have posted, nothing of anyone
// else's, sleeping until the thread gets a message.
void SerialLink::drainQueuedBytes(const QDeadlineTimer &deadline)
{
    constexpr qint64 LongestSleepMs = 20;
    qint64 queued = port.bytesToWrite();
    QDeadlineTimer stalled(CloseDrainMs);
    while (queued > 0 && !deadline.hasExpired() && !stalled.hasExpired()) {
        // Hands the next queued chunk to the driver unless one is under way.
        if (!port.flush())
            break;
        for (QObject *helper : port.children())
            QCoreApplication::sendPostedEvents(helper, QEvent::MetaCall);
        if (!port.isOpen())
            break;
        if (const qint64 left = port.bytesToWrite(); left != queued) {
            queued = left;
            stalled.setRemainingTime(CloseDrainMs);
            continue;
        }
        // A completion posted while the thread's wake-up message is still queued posts no new
        // one, hence the cap on the sleep.
        const qint64 sleepMs = std::clamp<qint64>(
            std::min(deadline.remainingTime(), stalled.remainingTime()), 0, LongestSleepMs);
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, DWORD(sleepMs), QS_POSTMESSAGE);
    }
}

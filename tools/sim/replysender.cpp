// SPDX-License-Identifier: GPL-3.0-or-later
#include "replysender.h"

ReplySender::ReplySender(QObject *parent)
    : QObject(parent)
{
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, this, &ReplySender::sendNextPiece);
}

void ReplySender::setPieces(int bytes, int gap)
{
    pieceBytes = bytes;
    gapMs = gap;
}

void ReplySender::send(const QByteArray &reply, int delayMs)
{
    queue.enqueue({reply, delayMs});
    // Both tests are needed: while bytesReady is emitted the timer is idle but `current` is not
    // empty, and an empty reply waits with only the timer active.
    if (!timer.isActive() && current.isEmpty())
        startNext();
}

void ReplySender::clear()
{
    timer.stop();
    queue.clear();
    current.clear();
}

void ReplySender::startNext()
{
    if (queue.isEmpty())
        return;
    const Pending next = queue.dequeue();
    current = next.bytes;
    timer.start(next.delayMs);
}

void ReplySender::sendNextPiece()
{
    // With pieces of 4, a reply of 10 bytes goes out as 4, 4 and 2, `gapMs` apart.
    const qsizetype size = pieceBytes > 0 ? pieceBytes : current.size();
    emit bytesReady(current.left(size));
    current.remove(0, size);
    if (!current.isEmpty())
        timer.start(gapMs);
    else
        startNext();
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "memorylink.h"

#include "simulatedboard.h"

// Joins the ByteLink interface to a simulated board by direct calls. open() attaches the link
// under its number, write() hands bytes straight to the board, and deliver() adds to the inbox and
// signals the reader. The opened flag guards both ways: a closed or lost link passes nothing on.
MemoryLink::MemoryLink(const QString &portName, SimulatedBoard *board, int number,
                       std::function<void(const QByteArray &)> note, QObject *parent)
    : ByteLink(parent)
    , name(portName)
    , board(board)
    , number(number)
    , note(std::move(note))
{}

MemoryLink::~MemoryLink()
{
    close();
}

bool MemoryLink::open()
{
    if (!board || opened || !board->isPresent())
        return false;
    opened = true;
    note("open " + name.toUtf8());
    board->attach(this, number);
    return true;
}

QString MemoryLink::openFailureReason() const
{
    if (board && !board->isPresent())
        return QStringLiteral("no device on the port");
    return board ? QStringLiteral("the port is open already") : QStringLiteral("no such port");
}

qint64 MemoryLink::write(const QByteArray &bytes)
{
    if (!opened)
        return -1;
    note("> " + bytes.trimmed());
    board->receive(bytes);
    return bytes.size();
}

QByteArray MemoryLink::readAll()
{
    return std::exchange(inbox, {});
}

void MemoryLink::close()
{
    if (!opened)
        return;
    opened = false;
    note("close " + name.toUtf8());
    board->detach(this);
    inbox.clear();
}

void MemoryLink::deliver(const QByteArray &bytes)
{
    if (!opened)
        return;
    note("< " + bytes.trimmed());
    inbox += bytes;
    emit bytesArrived();
}

void MemoryLink::lose()
{
    // The board has dropped its pointer before it calls this, so no detach() is needed. The state
    // is settled before the signal: a handler that calls close() finds the link closed already.
    if (!opened)
        return;
    opened = false;
    note("device lost " + name.toUtf8());
    inbox.clear();
    emit deviceLost();
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QObject>
#include <QQueue>
#include <QTimer>

// Sends replies in order, each after its own delay, optionally in pieces with gaps between them
// the way a USB-serial adapter hands data over.
class ReplySender : public QObject
{
    Q_OBJECT

public:
    explicit ReplySender(QObject *parent = nullptr);

    void setPieces(int pieceBytes, int gapMs);
    void send(const QByteArray &reply, int delayMs);
    // Drops every reply not yet sent, as a restarting board would.
    void clear();

signals:
    void bytesReady(const QByteArray &bytes);

private:
    struct Pending
    {
        QByteArray bytes;
        int delayMs;
    };
    void startNext();
    void sendNextPiece();

    QQueue<Pending> queue;
    QByteArray current;
    QTimer timer;
    int pieceBytes = 0;
    int gapMs = 0;
};

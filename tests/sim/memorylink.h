// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bytelink.h"

#include <functional>

class SimulatedBoard;

// A line in memory to a simulated board: what is written reaches the board at once, what the
// board sends waits here until read. Every byte both ways goes to the world's transcript.
class MemoryLink : public ByteLink
{
    Q_OBJECT

public:
    MemoryLink(const QString &portName, SimulatedBoard *board, int number,
               std::function<void(const QByteArray &)> note, QObject *parent = nullptr);
    ~MemoryLink() override;

    bool open() override;
    bool isOpen() const override { return opened; }
    QString portName() const override { return name; }
    QString openFailureReason() const override;
    void applyControllerLineSettings() override {}
    qint64 write(const QByteArray &bytes) override;
    QByteArray readAll() override;
    void discardInput() override { inbox.clear(); }
    void close() override;
    void setTrafficLog(TrafficLog *) override {}

    // The board's side.
    void deliver(const QByteArray &bytes);
    void lose();

private:
    QString name;
    SimulatedBoard *board;
    int number;
    std::function<void(const QByteArray &)> note;
    bool opened = false;
    QByteArray inbox;
};

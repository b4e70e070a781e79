// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class TrafficLog;

// A line of bytes to one controller, as a session speaks over it: a serial port (SerialLink),
// or a line in memory when the session runs in a simulated world.
class ByteLink : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual bool open() = 0;
    virtual bool isOpen() const = 0;
    virtual QString portName() const = 0;
    // Why the last open failed, in words a user can act on.
    virtual QString openFailureReason() const = 0;
    // The controller's line settings (115200 8N1, no flow control).
    virtual void applyControllerLineSettings() = 0;
    virtual qint64 write(const QByteArray &bytes) = 0;
    virtual QByteArray readAll() = 0;
    // Drops what arrived before now.
    virtual void discardInput() = 0;
    // Hands over what was written, then lets go of the line.
    virtual void close() = 0;
    // Every byte of the line is recorded there; the log must outlive the link.
    virtual void setTrafficLog(TrafficLog *log) = 0;

signals:
    // Bytes are there to read.
    void bytesArrived();
    // The device went away while open (adapter pulled out); the line has been released.
    void deviceLost();
};

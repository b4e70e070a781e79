// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bytelink.h"

#include <QDeadlineTimer>
#include <QSerialPort>
#include <QTimer>

class TrafficLog;

// One serial line to the controller. Wraps QSerialPort so that writes never block, close hands
// over what was written and a vanished device is released quietly. Arriving data is announced
// as the driver hands it over; replies are framed by their content above the link.
class SerialLink : public ByteLink
{
    Q_OBJECT

public:
    // Close waits for written bytes to leave at least this long, and longer when more is
    // queued: twice the time the queue takes on the wire. A line that takes nothing for this
    // long is given up on sooner.
    static constexpr int CloseDrainMs = 500;
    // How often an open port is checked for a hang-up that Qt does not report.
    static constexpr int HangUpCheckMs = 250;
    // Unread bytes held at most; beyond it the line waits in the driver. A real reply is a few
    // hundred bytes, so only a flood of garbage ever reaches this.
    static constexpr qint64 ReadBufferBytes = 64 * 1024;

    explicit SerialLink(const QString &portName, QObject *parent = nullptr);
    ~SerialLink() override;

    bool open() override;
    bool isOpen() const override;
    QString portName() const override { return port.portName(); }
    QString errorString() const;
    // Why the last open failed, in words a user can act on.
    QString openFailureReason() const override;

    void setBaudRate(qint32 baudRate);
    void setDataBits(QSerialPort::DataBits dataBits);
    void setParity(QSerialPort::Parity parity);
    void setStopBits(QSerialPort::StopBits stopBits);
    void setFlowControl(QSerialPort::FlowControl flowControl);

    // 115200 baud, 8 data bits, no parity, 1 stop bit, no flow control: what the controller
    // speaks, applied in that order (reads and writes never wait, so no time-out). RTS is then held
    // inactive; DTR stays as the system set it.
    void applyControllerLineSettings() override;

    // How long close() waits at most for this many queued bytes to leave.
    static int drainBoundMs(qint64 queuedBytes);

    qint64 write(const QByteArray &bytes) override;
    QByteArray readAll() override;
    // Drops what arrived before now, also what the driver still holds.
    void discardInput() override;
    void close() override;

    void setTrafficLog(TrafficLog *log) override { trafficLog = log; }

private:
    void onPortError(QSerialPort::SerialPortError error);
    void watchForHangUp(bool watch);
    void checkForHangUp();
    // Waits until what was written has left or the deadline passes, with the port's signals
    // blocked by the caller.
    void drainQueuedBytes(const QDeadlineTimer &deadline);
    void releaseLostDevice();

    QSerialPort port;
    QTimer hangUpTimer;
    QMetaObject::Connection wakeUpCheck;
    TrafficLog *trafficLog = nullptr;
    bool releasingLostDevice = false;
    bool closing = false;
};

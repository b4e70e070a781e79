// SPDX-License-Identifier: GPL-3.0-or-later
#include "seriallink.h"

#include "portdiagnosis.h"
#include "portlocksweeper.h"
#include "trafficlog.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QScopedValueRollback>
#include <QSignalBlocker>

#include <algorithm>
#include <cstdio>

SerialLink::SerialLink(const QString &portName, QObject *parent)
    : ByteLink(parent)
    , port(portName)
{
    port.setReadBufferSize(ReadBufferBytes);
    hangUpTimer.setInterval(HangUpCheckMs);
    connect(&hangUpTimer, &QTimer::timeout, this, &SerialLink::checkForHangUp);
    connect(&port, &QSerialPort::readyRead, this, &SerialLink::bytesArrived);
    connect(&port, &QSerialPort::errorOccurred, this, &SerialLink::onPortError);
}

SerialLink::~SerialLink()
{
    close();
}

bool SerialLink::open()
{
    PortLockSweeper::start();
    // A lock file left by a program that was killed is removed by its sweeper and by Qt's
    // stale-lock check alike; when both remove it at once, Qt gives up as if the port were
    // busy. A second try finds the file gone or stale.
    if (!port.open(QIODevice::ReadWrite) &&
        (port.error() != QSerialPort::PermissionError || !port.open(QIODevice::ReadWrite)))
        return false;
    watchForHangUp(true);
    return true;
}

bool SerialLink::isOpen() const
{
    return port.isOpen();
}

QString SerialLink::errorString() const
{
    return port.errorString();
}

QString SerialLink::openFailureReason() const
{
    return PortDiagnosis::openFailureReason(port.portName(), port.errorString());
}

void SerialLink::setBaudRate(qint32 baudRate)
{
    port.setBaudRate(baudRate);
}

void SerialLink::setDataBits(QSerialPort::DataBits dataBits)
{
    port.setDataBits(dataBits);
}

void SerialLink::setParity(QSerialPort::Parity parity)
{
    port.setParity(parity);
}

void SerialLink::setStopBits(QSerialPort::StopBits stopBits)
{
    port.setStopBits(stopBits);
}

void SerialLink::setFlowControl(QSerialPort::FlowControl flowControl)
{
    port.setFlowControl(flowControl);
}

void SerialLink::applyControllerLineSettings()
{
    setBaudRate(QSerialPort::Baud115200);
    setDataBits(QSerialPort::Data8);
    setParity(QSerialPort::NoParity);
    setStopBits(QSerialPort::OneStop);
    setFlowControl(QSerialPort::NoFlowControl);
    // Without flow control RTS is no handshake; some boards wire it to reset. A pseudo-terminal
    // has no modem lines, which is no fault.
    if (port.isOpen() && !port.setRequestToSend(false))
        port.clearError();
}

qint64 SerialLink::write(const QByteArray &bytes)
{
    if (!port.isOpen())
        return -1;
    if (trafficLog)
        trafficLog->recordSent(bytes);
    return port.write(bytes);
}

QByteArray SerialLink::readAll()
{
    if (!port.isOpen())
        return {};
    const QByteArray chunk = port.readAll();
    if (trafficLog && !chunk.isEmpty())
        trafficLog->recordReceived(chunk);
    return chunk;
}

void SerialLink::discardInput()
{
    if (!port.isOpen())
        return;
    if (!port.clear(QSerialPort::Input))
        port.clearError();
    readAll();
}

int SerialLink::drainBoundMs(qint64 queuedBytes)
{
    // 10 bits a byte at 115200 baud, twice over so that only a device that stopped reading is
    // given up on.
    const qint64 wireMs = queuedBytes * 10 * 1000 / QSerialPort::Baud115200;
    return int(std::clamp<qint64>(2 * wireMs, CloseDrainMs, 24 * 60 * 60 * 1000));
}

void SerialLink::close()
{
    watchForHangUp(false);
    if (!port.isOpen() || closing)
        return;
    const QScopedValueRollback<bool> closingNow(closing, true);
    // While it drains, what the port reports reaches nobody: a handler that closed or wrote
    // would pull the port from under Qt's own wait, which Qt for Windows does not survive.
    const QSignalBlocker quietWhileDraining(port);
    // A line that drains gets as long as its queue needs; one that takes nothing for half a
    // second has stopped reading and is given up on at once.
    drainQueuedBytes(QDeadlineTimer(drainBoundMs(port.bytesToWrite())));
    if (const qint64 dropped = port.bytesToWrite(); dropped > 0)
        std::fprintf(stderr, "%s: %s stopped reading; %lld queued bytes were dropped\n",
                     qPrintable(QCoreApplication::applicationName()), qPrintable(port.portName()),
                     static_cast<long long>(dropped));
    port.close();
}

void SerialLink::onPortError(QSerialPort::SerialPortError error)
{
    // A vanished device makes QSerialPort report a read error on every event-loop pass; let go of
    // it so the loop goes quiet. Bytes still buffered cannot reach a device that is gone.
    if (error != QSerialPort::ResourceError && error != QSerialPort::ReadError)
        return;
    if (!port.isOpen() || releasingLostDevice)
        return;
    releaseLostDevice();
}

void SerialLink::releaseLostDevice()
{
    releasingLostDevice = true;
    watchForHangUp(false);
    port.close();
    releasingLostDevice = false;
    emit deviceLost();
}

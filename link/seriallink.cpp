#include "seriallink.h"

#include "trafficlog.h"

#include <QDeadlineTimer>

SerialLink::SerialLink(const QString &portName, QObject *parent)
    : QObject(parent)
    , port(portName)
{
    port.setParent(this); // so diagnostics and benchmarks can find it
    port.setReadBufferSize(ReadBufferBytes);
    for (QTimer *timer : {&quietTimer, &burstLimitTimer}) {
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        connect(timer, &QTimer::timeout, this, &SerialLink::endBurst);
    }
    quietTimer.setInterval(BurstQuietMs);
    burstLimitTimer.setInterval(BurstLimitMs);
    connect(&port, &QSerialPort::readyRead, this, &SerialLink::onPortReadyRead);
    connect(&port, &QSerialPort::errorOccurred, this, &SerialLink::onPortError);
}

SerialLink::~SerialLink()
{
    close();
}

bool SerialLink::open()
{
    return port.open(QIODevice::ReadWrite);
}

bool SerialLink::isOpen() const
{
    return port.isOpen();
}

QString SerialLink::errorString() const
{
    return port.errorString();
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
    setTimeout(500);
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

void SerialLink::close()
{
    quietTimer.stop();
    burstLimitTimer.stop();
    if (!port.isOpen())
        return;
    const QDeadlineTimer deadline(CloseDrainMs);
    while (port.bytesToWrite() > 0 && !deadline.hasExpired()) {
        if (!port.waitForBytesWritten(int(deadline.remainingTime())))
            break;
    }
    port.close();
}

void SerialLink::onPortReadyRead()
{
    quietTimer.start();
    if (!burstLimitTimer.isActive())
        burstLimitTimer.start();
}

void SerialLink::endBurst()
{
    quietTimer.stop();
    burstLimitTimer.stop();
    if (port.isOpen() && port.bytesAvailable() > 0)
        emit readyRead();
}

void SerialLink::onPortError(QSerialPort::SerialPortError error)
{
    // A vanished device makes QSerialPort report a read error on every event-loop pass; let go of
    // it so the loop goes quiet. Bytes still buffered cannot reach a device that is gone.
    if (error != QSerialPort::ResourceError && error != QSerialPort::ReadError)
        return;
    if (!port.isOpen() || releasingLostDevice)
        return;
    releasingLostDevice = true;
    quietTimer.stop();
    burstLimitTimer.stop();
    port.close();
    releasingLostDevice = false;
    emit deviceLost();
}

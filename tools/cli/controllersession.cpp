#include "controllersession.h"

#include "commandlines.h"
#include "seriallink.h"

#include <QEventLoop>
#include <QTimer>

using namespace Protocol;

ControllerSession::ControllerSession(const QString &portName, TrafficLog *trafficLog,
                                     QObject *parent)
    : QObject(parent)
    , link(new SerialLink(portName, this))
{
    link->setTrafficLog(trafficLog);
    connect(link, &SerialLink::deviceLost, this, [this] { deviceLost = true; });
    connect(link, &SerialLink::readyRead, this, [this] { replyWaiting = true; });
}

ControllerSession::~ControllerSession()
{
    link->close();
}

bool ControllerSession::open()
{
    if (!link->open()) {
        error = tr("cannot open the port: %1").arg(link->errorString());
        return false;
    }
    link->applyControllerLineSettings();
    return true;
}

void ControllerSession::send(const QByteArray &bytes)
{
    link->write(bytes);
}

QStringList ControllerSession::nextReply(QDeadlineTimer deadline)
{
    if (!replyWaiting && !deviceLost) {
        QEventLoop loop;
        QTimer timeout;
        timeout.setSingleShot(true);
        connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
        connect(link, &SerialLink::readyRead, &loop, &QEventLoop::quit);
        connect(link, &SerialLink::deviceLost, &loop, &QEventLoop::quit);
        timeout.start(int(qMax<qint64>(0, deadline.remainingTime())));
        loop.exec();
    }
    if (!replyWaiting)
        return {};
    replyWaiting = false;
    const QByteArray chunk = link->readAll();
    return chunk.isEmpty() ? QStringList() : splitReply(chunk);
}

std::optional<WireValues> ControllerSession::readParameters(QDeadlineTimer deadline)
{
    while (!deadline.hasExpired() && !deviceLost) {
        send(readRequest());
        const QDeadlineTimer retry(qMin<qint64>(ReadRetryMs, deadline.remainingTime()));
        while (!retry.hasExpired() && !deviceLost) {
            const QStringList parts = nextReply(retry);
            if (classifyReply(parts) == ReplyKind::ParameterReport && reportMarkerValid(parts))
                return decodeReportWireValues(parts);
        }
    }
    error = deviceLost ? tr("the device went away") : tr("the controller sent no parameters");
    return std::nullopt;
}

bool ControllerSession::calibrate(QDeadlineTimer deadline)
{
    send(CalibrationStartLine);
    while (!deadline.hasExpired() && !deviceLost) {
        switch (classifyReply(nextReply(deadline))) {
        case ReplyKind::VmgcAck:
            send(CalibrationAccelerometerLine);
            break;
        case ReplyKind::VmacAck:
            send(CalibrationFinishLine);
            break;
        case ReplyKind::VmcAck:
            return true;
        case ReplyKind::ParameterReport:
        case ReplyKind::Unrecognised:
            break;
        }
    }
    error = deviceLost ? tr("the device went away")
                       : tr("the controller did not finish the calibration");
    return false;
}

// SPDX-License-Identifier: GPL-3.0-or-later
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
    connect(link, &SerialLink::readyRead, this, [this] { bytesWaiting = true; });
}

ControllerSession::~ControllerSession()
{
    link->close();
}

bool ControllerSession::open()
{
    if (!link->open()) {
        error = link->openFailureReason();
        return false;
    }
    link->applyControllerLineSettings();
    deviceLost = false;
    discardReceived();
    return true;
}

void ControllerSession::close()
{
    link->close();
}

void ControllerSession::send(const QByteArray &bytes)
{
    link->write(bytes);
}

void ControllerSession::waitForBytes(QDeadlineTimer deadline)
{
    if (!bytesWaiting && !deviceLost) {
        QEventLoop loop;
        QTimer timeout;
        timeout.setSingleShot(true);
        connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
        connect(link, &SerialLink::readyRead, &loop, &QEventLoop::quit);
        connect(link, &SerialLink::deviceLost, &loop, &QEventLoop::quit);
        timeout.start(int(qMax<qint64>(0, deadline.remainingTime())));
        loop.exec();
    }
    if (bytesWaiting) {
        bytesWaiting = false;
        framer.append(link->readAll());
    }
}

void ControllerSession::discardReceived()
{
    bytesWaiting = false;
    link->readAll();
    framer.clear();
}

std::optional<Reply> ControllerSession::nextReply(QDeadlineTimer deadline)
{
    for (;;) {
        while (const std::optional<QByteArray> chunk = framer.takeReply()) {
            Reply reply = interpretReply(*chunk);
            if (reply.kind != ReplyKind::Unrecognised)
                return reply;
        }
        if (deviceLost || deadline.hasExpired())
            return std::nullopt;
        waitForBytes(deadline);
    }
}

std::optional<Reply> ControllerSession::readParameters(QDeadlineTimer deadline)
{
    int requests = 0;
    while (!deadline.hasExpired() && !deviceLost) {
        send(readRequest());
        ++requests;
        const QDeadlineTimer retry(qMin<qint64>(ReadRetryMs, deadline.remainingTime()));
        while (const std::optional<Reply> reply = nextReply(retry)) {
            if (reply->isValidReport()) {
                lastReadRequests = requests;
                return reply;
            }
        }
    }
    error = deviceLost ? tr("the device went away") : tr("the controller sent no parameters");
    return std::nullopt;
}

ControllerSession::Verification ControllerSession::verify(const WireValues &expected,
                                                          QDeadlineTimer deadline)
{
    Verification result;
    discardReceived();
    while (!deadline.hasExpired() && !deviceLost) {
        send(readRequest());
        const QDeadlineTimer retry(qMin<qint64>(ReadRetryMs, deadline.remainingTime()));
        while (const std::optional<Reply> reply = nextReply(retry)) {
            if (!reply->isValidReport())
                continue;
            result.seen = reply->wireValues();
            if (*result.seen == expected) {
                result.matched = true;
                return result;
            }
        }
    }
    error = deviceLost ? tr("the device went away") : tr("the controller sent no parameters");
    return result;
}

bool ControllerSession::calibrate(QDeadlineTimer deadline)
{
    send(CalibrationStartLine);
    while (const std::optional<Reply> reply = nextReply(deadline)) {
        if (reply->kind == ReplyKind::VmcAck)
            return true;
        if (const QByteArray answer = answerTo(reply->kind); !answer.isEmpty())
            send(answer);
    }
    error = deviceLost ? tr("the device went away")
                       : tr("the controller did not finish the calibration");
    return false;
}

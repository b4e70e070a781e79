// SPDX-License-Identifier: GPL-3.0-or-later
#include "controllersession.h"

#include "commandlines.h"
#include "interruptwatch.h"
#include "seriallink.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

using namespace Protocol;

ControllerSession::ControllerSession(const QString &portName, TrafficLog *trafficLog,
                                     QObject *parent)
    : QObject(parent)
    , link(new SerialLink(portName, this))
    , owedNote(portName)
{
    link->setTrafficLog(trafficLog);
    connect(link, &SerialLink::deviceLost, this, [this] { deviceLost = true; });
    // Replies are framed by content, so every delivery counts, without waiting for a pause.
    connect(link, &SerialLink::bytesArrived, this, [this] { bytesWaiting = true; });
}

ControllerSession::~ControllerSession()
{
    close();
}

bool ControllerSession::open()
{
    if (!link->open()) {
        error = link->openFailureReason();
        return false;
    }
    link->applyControllerLineSettings();
    deviceLost = false;
    // What the line held before now answers someone else's request.
    link->discardInput();
    discardReceived();
    answersOwedAtOpen = owedNote.isLeft();
    return true;
}

void ControllerSession::close()
{
    link->close();
    if (owedReports == 0)
        owedNote.remove();
}

void ControllerSession::send(const QByteArray &bytes)
{
    if (bytes == readRequest() && owedReports++ == 0)
        owedNote.leave();
    link->write(bytes);
}

void ControllerSession::waitForBytes(QDeadlineTimer deadline)
{
    if (!bytesWaiting && !deviceLost && !interrupted()) {
        QEventLoop loop;
        QTimer timeout;
        timeout.setSingleShot(true);
        connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
        connect(link, &SerialLink::bytesArrived, &loop, &QEventLoop::quit);
        connect(link, &SerialLink::deviceLost, &loop, &QEventLoop::quit);
        if (InterruptWatch *watch = InterruptWatch::instance())
            connect(watch, &InterruptWatch::interrupted, &loop, &QEventLoop::quit);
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
            if (reply.kind == ReplyKind::ParameterReport && owedReports > 0)
                --owedReports;
            if (reply.kind != ReplyKind::Unrecognised)
                return reply;
        }
        if (deviceLost || deadline.hasExpired() || interrupted())
            return std::nullopt;
        waitForBytes(deadline);
    }
}

bool ControllerSession::interrupted() const
{
    return InterruptWatch::pendingSignal() != 0;
}

bool ControllerSession::mustStop(QDeadlineTimer deadline) const
{
    return deadline.hasExpired() || deviceLost || interrupted();
}

QString ControllerSession::stopReason(const QString &silence) const
{
    if (interrupted())
        return tr("interrupted");
    return deviceLost ? tr("the device went away") : silence;
}

std::optional<Reply> ControllerSession::nextReport(QDeadlineTimer deadline)
{
    while (std::optional<Reply> reply = nextReply(deadline)) {
        if (reply->isValidReport())
            return reply;
    }
    return std::nullopt;
}

std::optional<Reply> ControllerSession::readParameters(QDeadlineTimer deadline)
{
    return answersOwedAtOpen ? readAfterOwedAnswers(deadline) : readFirstReport(deadline);
}

std::optional<Reply> ControllerSession::readFirstReport(QDeadlineTimer deadline)
{
    int requests = 0;
    while (!mustStop(deadline)) {
        // A board restarting when the port opened drops requests: ask again every second.
        send(readRequest());
        ++requests;
        const QDeadlineTimer retry(qMin<qint64>(ReadRetryMs, deadline.remainingTime()));
        if (std::optional<Reply> report = nextReport(retry)) {
            lastReadRequests = requests;
            return report;
        }
    }
    error = stopReason(tr("the controller sent no parameters"));
    return std::nullopt;
}

std::optional<Reply> ControllerSession::readAfterOwedAnswers(QDeadlineTimer deadline)
{
    // The controller or a bridge may still owe answers to requests that a stopped run sent,
    // with the values of then. So reports are taken until the line has stayed quiet for twice
    // the longest wait seen for one (a second longer while fewer reports than requests have
    // come); then one more request is asked, and once its answers have come and the line is
    // quiet again, the last report answers this run's own last request.
    std::optional<Reply> latest;
    int requests = 0;
    int reports = 0;
    int requestsForFirstReport = 0;
    bool answeredSinceAsking = false;
    bool askedAfterQuiet = false;
    qint64 longestPauseMs = 0;
    QElapsedTimer sincePrevious;
    // The time-out is for the controller to answer at all; once it has, making sure of the
    // answer gets as long again.
    const qint64 allowanceMs = deadline.remainingTime();
    auto ask = [&] {
        send(readRequest());
        ++requests;
        answeredSinceAsking = false;
        sincePrevious.start();
    };
    ask();
    while (!mustStop(deadline)) {
        // Unanswered requests are asked again every second at most, not faster.
        const qint64 window = answeredSinceAsking ? qMax<qint64>(QuietFloorMs, 2 * longestPauseMs) +
                                                        (reports < requests ? ReadRetryMs : 0)
                                                  : qMax<qint64>(ReadRetryMs, 2 * longestPauseMs);
        const QDeadlineTimer wait(qMin(window, deadline.remainingTime()));
        if (std::optional<Reply> report = nextReport(wait)) {
            longestPauseMs = qMax(longestPauseMs, sincePrevious.restart());
            if (!latest) {
                requestsForFirstReport = requests;
                if (allowanceMs >= 0)
                    deadline = QDeadlineTimer(allowanceMs);
            }
            latest = std::move(report);
            ++reports;
            answeredSinceAsking = true;
            continue;
        }
        if (mustStop(deadline))
            break;
        if (answeredSinceAsking && askedAfterQuiet) {
            lastReadRequests = requestsForFirstReport;
            // Drained: whatever was owed has come.
            owedReports = 0;
            return latest;
        }
        // After the first quiet spell, ask the request whose answer is taken.
        askedAfterQuiet = askedAfterQuiet || answeredSinceAsking;
        ask();
    }
    error = stopReason(tr("the controller sent no parameters"));
    return std::nullopt;
}

ControllerSession::Verification ControllerSession::verify(const WireValues &expected,
                                                          QDeadlineTimer deadline)
{
    Verification result;
    discardReceived();
    while (!mustStop(deadline)) {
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
    error = stopReason(tr("the controller sent no parameters"));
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
    error = stopReason(tr("the controller did not finish the calibration"));
    return false;
}

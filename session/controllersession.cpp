// SPDX-License-Identifier: GPL-3.0-or-later
#include "controllersession.h"

#include "bytelink.h"
#include "commandlines.h"
#include "sessionclock.h"
#include "sessiontimer.h"

#include <algorithm>
#include <utility>

using namespace Protocol;
using Kind = Failure::Kind;

namespace {

bool isBlank(const QByteArray &line)
{
    return std::all_of(line.begin(), line.end(), [](char c) { return isReplySpace(uchar(c)); });
}

} // namespace

ControllerSession::ControllerSession(const QString &portName, const SessionPolicy &policy,
                                     QObject *parent, SessionEnvironment &environment)
    : QObject(parent)
    , rules(policy)
    , clock(environment.clock())
    , link(environment.createLink(portName, this))
    , owedNote(portName)
    // A child with a name: a test ends the wait at once by starting it anew with no time left.
    , waitTimer(clock.createTimer(this, QStringLiteral("retryTimer")))
    , readBackTimer(clock.createTimer(this, QStringLiteral("readBackTimer")))
{
    connect(waitTimer, &SessionTimer::timeout, this, &ControllerSession::retryDue);
    connect(readBackTimer, &SessionTimer::timeout, this, &ControllerSession::readBackDue);
    // Every delivery counts at once: replies are framed by content, not by pauses.
    connect(link, &ByteLink::bytesArrived, this, &ControllerSession::onBytesArrived);
    connect(link, &ByteLink::deviceLost, this, &ControllerSession::onDeviceLost);
}

ControllerSession::~ControllerSession()
{
    close();
}

void ControllerSession::setTrafficLog(TrafficLog *log)
{
    link->setTrafficLog(log);
}

Failure ControllerSession::open()
{
    if (!link->open()) {
        error = link->openFailureReason();
        return {Kind::PortUnavailable, error};
    }
    link->applyControllerLineSettings();
    // What the line held before now answers someone else's request.
    link->discardInput();
    discardReceived();
    answersOwedAtOpen = rules.rememberOwedAnswers && owedNote.isLeft();
    if (rules.readBackDelayMs >= 0)
        readBackTimer->start(rules.readBackDelayMs);
    return {};
}

void ControllerSession::close()
{
    readBackTimer->stop();
    if (isBusy())
        finish(Kind::Cancelled);
    link->close();
    if (rules.rememberOwedAnswers && owedReports == 0)
        owedNote.remove();
}

bool ControllerSession::isOpen() const
{
    return link->isOpen();
}

QString ControllerSession::portName() const
{
    return link->portName();
}

bool ControllerSession::send(const QByteArray &bytes)
{
    if (bytes == readRequest() && owedReports++ == 0 && rules.rememberOwedAnswers)
        owedNote.leave();
    return link->write(bytes) == bytes.size();
}

QList<Reply> ControllerSession::takeReplies()
{
    return std::exchange(arrived, {});
}

void ControllerSession::discardReceived()
{
    link->readAll();
    framer.clear();
}

// --- Replies ---------------------------------------------------------------------------------

void ControllerSession::onBytesArrived()
{
    const QByteArray bytes = link->readAll();
    if (bytes.isEmpty())
        return;
    const qint64 now = clock.nowMs();
    if (lastBytesAt >= 0 && now - lastBytesAt >= PauseMs)
        framer.startAfterPause();
    lastBytesAt = now;
    framer.append(bytes);
    const qsizetype before = arrived.size();
    while (const std::optional<QByteArray> line = framer.takeReply()) {
        const Reply reply = interpretReply(*line);
        if (reply.kind != ReplyKind::Unrecognised)
            handleReply(reply);
        else if (operation != Operation::None && !isBlank(*line))
            garbledSeen = true;
    }
    if (arrived.size() > before)
        emit repliesArrived();
}

void ControllerSession::handleReply(const Reply &reply)
{
    arrived.append(reply);
    if (reply.kind != ReplyKind::ParameterReport) {
        if (rules.answerEveryAcknowledgement || operation == Operation::Calibration) {
            if (const QByteArray answer = answerTo(reply.kind); !answer.isEmpty())
                send(answer);
        }
        if (operation == Operation::Calibration && reply.kind == ReplyKind::VmcAck)
            finish(Kind::None);
        return;
    }
    const bool asked = owedReports > 0;
    if (asked)
        --owedReports;
    if (rules.oneReportPerRequest && !asked)
        return;
    if (operation == Operation::Verify)
        handleVerifyReport(reply);
    else if (isReading())
        readPhase == ReadPhase::Draining ? handleDrainReport(reply) : handleReadReport(reply);
}

bool ControllerSession::isReading() const
{
    return operation == Operation::Read || operation == Operation::WriteToFlash ||
           operation == Operation::WriteBeforeReopening ||
           operation == Operation::ReadAfterReopening;
}

void ControllerSession::handleReadReport(const Reply &reply)
{
    if (reply.isValidReport()) {
        report = reply;
        lastReadRequests = requests;
        readSucceeded();
        return;
    }
    garbledSeen = true;
    if (!reply.corruptedParts.isEmpty() && reply.markerValid && rules.corruptedReportEndsRead) {
        report = reply;
        lastReadRequests = requests;
        error = tr("the controller's report is corrupted");
        finish(Kind::Corrupted);
    }
}

void ControllerSession::handleDrainReport(const Reply &reply)
{
    if (!reply.markerValid) {
        garbledSeen = true;
        return;
    }
    const qint64 now = clock.nowMs();
    longestPauseMs = std::max(longestPauseMs, now - std::exchange(previousAnswerAt, now));
    if (!report) {
        requestsForFirstReport = requests;
        // The time-out is for the controller to answer at all; once it has, making sure of the
        // answer gets as long again.
        if (allowanceMs >= 0)
            setDeadlineIn(allowanceMs);
    }
    report = reply;
    ++drainReports;
    answeredSinceAsking = true;
    armWait(std::max<qint64>(QuietFloorMs, 2 * longestPauseMs) +
            (drainReports < requests ? rules.retryMs : 0));
}

void ControllerSession::handleVerifyReport(const Reply &reply)
{
    if (!reply.isValidReport())
        return;
    seen = reply.wireValues();
    if (*seen == expected)
        finish(Kind::None);
}

// --- Operations ------------------------------------------------------------------------------

void ControllerSession::begin(Operation next, QDeadlineTimer until)
{
    if (isBusy())
        finish(Kind::Cancelled);
    operation = next;
    setDeadline(until);
    error.clear();
}

void ControllerSession::setDeadline(QDeadlineTimer until)
{
    setDeadlineIn(until.isForever() ? -1 : until.remainingTime());
}

void ControllerSession::setDeadlineIn(qint64 milliseconds)
{
    deadlineAt = milliseconds < 0 ? -1 : clock.nowMs() + milliseconds;
}

qint64 ControllerSession::remainingMs() const
{
    return deadlineAt < 0 ? -1 : std::max<qint64>(0, deadlineAt - clock.nowMs());
}

bool ControllerSession::deadlineHasExpired() const
{
    return deadlineAt >= 0 && clock.nowMs() >= deadlineAt;
}

void ControllerSession::startRead(QDeadlineTimer until)
{
    begin(Operation::Read, until);
    beginRead();
}

void ControllerSession::beginRead()
{
    requests = 0;
    garbledSeen = false;
    report.reset();
    readPhase = answersOwedAtOpen ? ReadPhase::Draining : ReadPhase::Asking;
    if (!link->isOpen()) {
        finish(Kind::DeviceLost);
        return;
    }
    if (readPhase == ReadPhase::Draining) {
        // The controller or a bridge may still owe answers to requests that a stopped run
        // sent, with the values of then. So reports are taken until the line has stayed quiet
        // for twice the longest wait seen for one; then one more request is asked, and once its
        // answers have come and the line is quiet again, the last report answers this run's own
        // last request.
        drainReports = 0;
        requestsForFirstReport = 0;
        askedAfterQuiet = false;
        longestPauseMs = 0;
        allowanceMs = remainingMs();
    }
    askForParameters();
}

void ControllerSession::askForParameters()
{
    send(readRequest());
    ++requests;
    emit readRequestSent();
    if (readPhase == ReadPhase::Draining) {
        answeredSinceAsking = false;
        previousAnswerAt = clock.nowMs();
        // Unanswered requests are asked again every retry time at most, not faster.
        armWait(std::max<qint64>(rules.retryMs, 2 * longestPauseMs));
    } else {
        armWait(rules.retryMs);
    }
}

void ControllerSession::armWait(qint64 milliseconds)
{
    // No longer than what is left of the deadline.
    const qint64 left = remainingMs();
    waitTimer->start(std::max<qint64>(0, left < 0 ? milliseconds : std::min(milliseconds, left)));
}

void ControllerSession::retryDue()
{
    if (!isBusy())
        return;
    waitTimer->stop();
    if (operation == Operation::Calibration) {
        error = tr("the controller did not finish the calibration");
        finish(Kind::NoAnswer);
        return;
    }
    if (readPhase == ReadPhase::Draining) {
        drainWaitOver();
        return;
    }
    const bool verifying = operation == Operation::Verify;
    const bool lastRequest =
        !verifying && rules.requestsPerRead > 0 && requests >= rules.requestsPerRead;
    if (deadlineHasExpired() || lastRequest) {
        error = tr("the controller sent no parameters");
        if (verifying)
            finish(seen ? Kind::Mismatch : Kind::NoAnswer);
        else
            finish(garbledSeen ? Kind::Garbled : Kind::NoAnswer);
        return;
    }
    askForParameters();
}

void ControllerSession::drainWaitOver()
{
    if (deadlineHasExpired()) {
        error = tr("the controller sent no parameters");
        finish(garbledSeen ? Kind::Garbled : Kind::NoAnswer);
        return;
    }
    if (answeredSinceAsking && askedAfterQuiet) {
        lastReadRequests = requestsForFirstReport;
        // Drained: whatever was owed has come.
        owedReports = 0;
        if (!report->corruptedParts.isEmpty()) {
            error = tr("the controller's report is corrupted");
            finish(Kind::Corrupted);
            return;
        }
        readSucceeded();
        return;
    }
    // After the first quiet spell, ask the request whose answer is taken.
    askedAfterQuiet = askedAfterQuiet || answeredSinceAsking;
    askForParameters();
}

void ControllerSession::readSucceeded()
{
    waitTimer->stop();
    readPhase = ReadPhase::Asking;
    if (operation == Operation::WriteBeforeReopening) {
        operation = Operation::ReadAfterReopening;
        emit flashWriteConfirmed();
        reopenAndRead();
        return;
    }
    if (operation == Operation::ReadAfterReopening && beforeWrite &&
        report->wireValues() != *beforeWrite) {
        error = tr("after reopening the port the controller holds other values than were "
                   "written");
        finish(Kind::Mismatch);
        return;
    }
    finish(Kind::None);
}

void ControllerSession::startSetAndVerify(const QByteArray &lines, const WireValues &values,
                                          QDeadlineTimer until)
{
    begin(Operation::Verify, until);
    expected = values;
    seen.reset();
    send(lines);
    // Only reports that answer requests sent after the lines count.
    discardReceived();
    requests = 0;
    readPhase = ReadPhase::Asking;
    askForParameters();
}

bool ControllerSession::sendValue(const Parameter &parameter, qint32 wire)
{
    return send(setParameterLine(parameter, wire));
}

bool ControllerSession::sendWriteToFlash()
{
    return send(WriteToFlashLine);
}

bool ControllerSession::sendCalibrationStart()
{
    return send(CalibrationStartLine);
}

void ControllerSession::startWriteToFlash(QDeadlineTimer until)
{
    begin(Operation::WriteToFlash, until);
    send(WriteToFlashLine);
    beginRead();
}

void ControllerSession::startWriteVerifiedByReopening(QDeadlineTimer until)
{
    // The values written are those the controller showed before.
    beforeWrite =
        report && report->isValidReport() ? std::optional(report->wireValues()) : std::nullopt;
    begin(Operation::WriteBeforeReopening, until);
    reopenAllowanceMs = until.isForever() ? -1 : until.remainingTime();
    send(WriteToFlashLine);
    beginRead();
}

void ControllerSession::reopenAndRead()
{
    link->close();
    if (rules.rememberOwedAnswers && owedReports == 0)
        owedNote.remove();
    // Answers the first opening still owes are the note's business now.
    owedReports = 0;
    if (open()) {
        finish(Kind::DeviceLost);
        return;
    }
    setDeadlineIn(reopenAllowanceMs);
    beginRead();
}

void ControllerSession::startCalibration(QDeadlineTimer until)
{
    begin(Operation::Calibration, until);
    send(CalibrationStartLine);
    if (!until.isForever())
        armWait(remainingMs());
}

void ControllerSession::cancel()
{
    if (isBusy())
        finish(Kind::Cancelled);
}

void ControllerSession::finish(Kind kind)
{
    waitTimer->stop();
    readPhase = ReadPhase::Asking;
    operation = Operation::None;
    if (kind == Kind::DeviceLost && error.isEmpty())
        error = tr("the device went away");
    if (kind == Kind::Cancelled)
        error = tr("interrupted");
    ended = kind == Kind::None ? Failure() : Failure(kind, error);
    emit finished(ended);
}

void ControllerSession::onDeviceLost()
{
    readBackTimer->stop();
    if (isBusy()) {
        error = tr("the device went away");
        finish(Kind::DeviceLost);
    }
    emit deviceLost();
}

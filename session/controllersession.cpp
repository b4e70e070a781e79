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

// An empty line counts as blank, since all_of() is true for no characters. The cast to uchar keeps
// bytes above 127 from turning negative.
bool isBlank(const QByteArray &line)
{
    return std::all_of(line.begin(), line.end(), [](char c) { return isReplySpace(uchar(c)); });
}

// The values the parameter lines among `bytes` set: position and wire value.
QList<std::pair<int, qint32>> valuesSetBy(const QByteArray &bytes)
{
    QList<std::pair<int, qint32>> values;
    for (const QByteArray &line : bytes.split('\n')) {
        // simplified() also strips a trailing carriage return, and the empty piece after the last
        // newline becomes one empty word, which the size check skips.
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() != 3)
            continue;
        const Parameter *parameter = findParameter(QLatin1StringView(words[1]));
        bool ok = false;
        const qint32 wire = words[2].toInt(&ok);
        if (parameter && ok && line.startsWith(parameter->setParameterPrefix()))
            values.append({parameter->reportPosition, wire});
    }
    return values;
}

} // namespace

ControllerSession::ControllerSession(const QString &portName, const SessionPolicy &policy,
                                     QObject *parent, SessionEnvironment &environment)
    : QObject(parent)
    , rules(policy)
    , clock(environment.clock())
    , link(environment.createLink(portName, this))
    , owedNote(environment.runtimeFolder(), environment.deviceIdentity(portName))
    , ledger(policy.owedHorizonMs, policy.retryMs)
    // A child with a name: a test ends the wait at once by starting it anew with no time left.
    , waitTimer(clock.createTimer(this, QStringLiteral("retryTimer")))
    , readBackTimer(clock.createTimer(this, QStringLiteral("readBackTimer")))
{
    connect(waitTimer, &SessionTimer::timeout, this, &ControllerSession::retryDue);
    // The timeout is wired straight to the signal: the session sends nothing itself when this
    // delay ends, and the receiver decides whether to read.
    connect(readBackTimer, &SessionTimer::timeout, this, &ControllerSession::readBackDue);
    // Every delivery counts at once: replies are framed by content, not by pauses.
    connect(link, &ByteLink::bytesArrived, this, &ControllerSession::onBytesArrived);
    connect(link, &ByteLink::deviceLost, this, &ControllerSession::onDeviceLost);
}

ControllerSession::~ControllerSession()
{
    // With an operation running, finished() is emitted from here with Cancelled, while the members
    // are still alive.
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
    // Clears the framer as well, so that half a line from before a reopening is not joined to the
    // first new bytes.
    discardReceived();
    // Has to come before the first request, so that the ledger already holds the older debts when
    // that request gets its number.
    takeHandover();
    // A negative delay leaves readBackDue() out altogether; 0 still starts the timer.
    if (rules.readBackDelayMs >= 0)
        readBackTimer->start(rules.readBackDelayMs);
    return {};
}

void ControllerSession::close()
{
    readBackTimer->stop();
    if (isBusy())
        finish(Kind::Cancelled);
    // Closed already (and noted then): a later program may have rewritten the note since.
    if (!link->isOpen())
        return;
    // The operation has ended by now, so no request of its own follows. The note is written last,
    // from a ledger that still holds what is unanswered.
    link->close();
    noteOwed();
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
    // Owed before its bytes go out: a program that ends in between leaves one too many, not one
    // too few.
    if (bytes == readRequest()) {
        // Only bytes equal to the whole request count as a request; everything else is entered as
        // a line and searched for values.
        ledger.requestSent(clock.nowMs());
    } else {
        ledger.lineSent(clock.nowMs());
        // Runs before noteOwed() below, which writes the record together with the debts, so the
        // note already names these values.
        recordSent(bytes);
    }
    // A value too: the next program drains the answers older than it, also when this one is
    // killed before its next request.
    noteOwed();
    // A partial write gives false too. The ledger entry made above stays in either case.
    return link->write(bytes) == bytes.size();
}

void ControllerSession::takeHandover()
{
    // Once a session: after a reopening its own requests are in the ledger already.
    if (std::exchange(handedOver, true))
        return;
    const qint64 shared = clock.sharedMs();
    // The exchange empties `given`, so an inherited handover is used at most once.
    std::optional<RequestLedger::Handover> from = std::exchange(given, std::nullopt);
    if (rules.rememberOwedAnswers && owedNote.isUsable()) {
        RequestLedger::Handover owed = owedNote.read(shared);
        // Nothing is owed any more, but what this program learnt of the board's delay holds.
        if (owed.isEmpty() && from)
            owed.delayMs = from->delayMs;
        // The note replaces the given handover even when it is empty. If the given one lists two
        // owed answers and the note none, the ledger inherits no debts, only the given delay.
        from = owed;
        noted = owedNote.readRecord();
        if (!recordGiven)
            record = noted;
    }
    if (from)
        ledger.inherit(*from, clock.nowMs(), shared);
}

void ControllerSession::noteOwed()
{
    // Debts and record share one note, so a change to either has to come through here to reach the
    // next program.
    if (rules.rememberOwedAnswers)
        owedNote.write(ledger.handover(clock.nowMs(), clock.sharedMs()), record);
}

void ControllerSession::keepRecord(const DeviceRecord &kept)
{
    recordGiven = true;
    // The record is replaced in any case, but written only when it differs and the port has been
    // opened once. Before that, writing would overwrite a note that takeHandover() has yet to
    // read.
    if (!(std::exchange(record, kept) == kept) && handedOver)
        noteOwed();
}

void ControllerSession::recordSent(const QByteArray &bytes)
{
    if (recordGiven)
        return;
    const QList<std::pair<int, qint32>> values = valuesSetBy(bytes);
    for (const auto &[position, wire] : values)
        record.sent(position, wire);
}

void ControllerSession::recordWriting()
{
    if (recordGiven)
        return;
    // Callers do this before sending the flash line, so a program that ends in between leaves a
    // note that already tells of the write.
    record.writing();
    noteOwed();
}

void ControllerSession::recordReport(const Reply &reply)
{
    if (recordGiven || !reply.isValidReport())
        return;
    const WireValues values = reply.wireValues();
    // The first valid report goes to firstReport() whichever operation took it, even a write to
    // flash; only later ones are sorted by operation.
    if (!std::exchange(reportRecorded, true))
        record.firstReport(values);
    else if (operation == Operation::WriteToFlash || operation == Operation::WriteBeforeReopening)
        record.written(values);
    // A verification's report older than the lines shows none of them.
    else if (operation != Operation::Verify || values == expected)
        record.reported(values);
    noteOwed();
}

void ControllerSession::inherit(const RequestLedger::Handover &handover)
{
    given = handover;
}

RequestLedger::Handover ControllerSession::handover()
{
    return ledger.handover(clock.nowMs(), clock.sharedMs());
}

bool ControllerSession::isAwaitingReport()
{
    return ledger.isAwaitingReport(clock.nowMs());
}

int ControllerSession::answersAheadOf(quint64 number)
{
    const qint64 now = clock.nowMs();
    return ledger.isAnswering(now) ? ledger.owedBefore(number, now) : 0;
}

QList<Reply> ControllerSession::takeReplies()
{
    // Empties the same queue as takeArrivals(), so each arrival is handed out once, by whichever
    // of the two is called first.
    QList<Reply> replies;
    for (const Arrival &arrival : takeArrivals())
        replies.append(arrival.reply);
    return replies;
}

QList<ControllerSession::Arrival> ControllerSession::takeArrivals()
{
    return std::exchange(arrived, {});
}

void ControllerSession::discardReceived()
{
    // What was read is dropped on purpose. Replies already framed stay in `arrived`.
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
    // The pause is measured before bytesArrived() enters this delivery. With the last bytes at
    // 1000 ms, a delivery at 1030 counts as following a pause and one at 1029 does not.
    if (const std::optional<qint64> last = ledger.lastBytesAt(); last && now - *last >= PauseMs)
        framer.startAfterPause();
    ledger.bytesArrived(now);
    // The end of a line already taken is no word.
    wordHeard = wordHeard || !isBlank(bytes);
    framer.append(bytes);
    // One repliesArrived() covers all the replies a delivery completes. A drained report adds
    // nothing to the queue and so causes no signal by itself.
    const qsizetype before = arrived.size();
    while (const std::optional<QByteArray> line = framer.takeReply()) {
        const Reply reply = interpretReply(*line);
        if (reply.kind != ReplyKind::Unrecognised)
            handleReply(reply);
        else if (!isBlank(*line))
            ledger.otherReplyArrived(now);
        if (reply.kind == ReplyKind::Unrecognised && operation != Operation::None &&
            !isBlank(*line))
            garbledSeen = true;
    }
    if (arrived.size() > before)
        emit repliesArrived();
}

void ControllerSession::handleReply(const Reply &reply)
{
    if (reply.kind == ReplyKind::ParameterReport) {
        handleReport(reply);
        return;
    }
    ledger.otherReplyArrived(clock.nowMs());
    arrived.append({reply, std::nullopt});
    // A calibration cannot go on without these answers, so they are sent then even when the policy
    // leaves acknowledgements to others.
    if (rules.answerEveryAcknowledgement || operation == Operation::Calibration) {
        if (const QByteArray answer = answerTo(reply.kind); !answer.isEmpty())
            send(answer);
    }
    // Checked after the answer has been sent, because finish() resets the operation.
    if (operation == Operation::Calibration && reply.kind == ReplyKind::VmcAck)
        finish(Kind::None);
}

void ControllerSession::handleReport(const Reply &reply)
{
    const RequestLedger::Answer answer = ledger.reportArrived(clock.nowMs());
    const std::optional<RequestLedger::Request> &answered = answer.answered;
    noteOwed();
    // The answer to an earlier connection's or run's request holds the values of then. The
    // wait starts again from it: a quiet spell is measured from the last report, however soon
    // after a request that report came.
    if (answer.drained) {
        // Counted for a request of ours but held for an earlier one's answer: the board is
        // answering, so that request does not count against the read's.
        if (isReading() && answered && answered->number >= firstRequest && requests > 0)
            --requests;
        // Only a wait already running is started again. A calibration is left out, as its wait
        // spans the whole deadline and must not shrink to one retry interval.
        if ((isReading() || operation == Operation::Verify) && waitTimer->isActive())
            armWait(rules.retryMs);
        return;
    }
    arrived.append({reply, answered});
    // With firstRequest at 7, a report answering request 6 is queued for takeArrivals() but cannot
    // end the operation. A report matched to no request counts only if the policy does not insist
    // on one report per request.
    if (answered ? answered->number < firstRequest : rules.oneReportPerRequest)
        return;
    if (operation == Operation::Verify)
        handleVerifyReport(reply);
    else if (isReading())
        handleReadReport(reply);
}

bool ControllerSession::isReading() const
{
    // Verify is left out: it has its own report handler and no limit on its requests.
    return operation == Operation::Read || operation == Operation::WriteToFlash ||
           operation == Operation::WriteBeforeReopening ||
           operation == Operation::ReadAfterReopening;
}

void ControllerSession::handleReadReport(const Reply &reply)
{
    // Must precede readSucceeded(), which changes the operation that recordReport() uses to tell a
    // confirmed flash write from a plain read.
    recordReport(reply);
    if (reply.isValidReport()) {
        report = reply;
        lastReadRequests = requests;
        readSucceeded();
        return;
    }
    // The read goes on after an untrusted report, but if it later runs out it ends as Garbled
    // instead of NoAnswer.
    garbledSeen = true;
    if (!reply.corruptedParts.isEmpty() && reply.markerValid && rules.corruptedReportEndsRead) {
        report = reply;
        lastReadRequests = requests;
        error = tr("the controller's report is corrupted");
        finish(Kind::Corrupted);
    }
}

void ControllerSession::handleVerifyReport(const Reply &reply)
{
    if (!reply.isValidReport())
        return;
    // Kept even when the values differ: retryDue() then reports Mismatch, while a verification
    // that saw no valid report ends with NoAnswer.
    seen = reply.wireValues();
    recordReport(reply);
    if (*seen == expected)
        finish(Kind::None);
}

// --- Operations ------------------------------------------------------------------------------

void ControllerSession::begin(Operation next, QDeadlineTimer until)
{
    // Listeners get the old operation's finished() before the new one is set up. The error text
    // that leaves behind is cleared below.
    if (isBusy())
        finish(Kind::Cancelled);
    operation = next;
    wordHeard = false;
    setDeadline(until);
    error.clear();
}

void ControllerSession::setDeadline(QDeadlineTimer until)
{
    setDeadlineIn(until.isForever() ? -1 : until.remainingTime());
}

void ControllerSession::setDeadlineIn(qint64 milliseconds)
{
    // With 5000 ms allowed at clock time 20000 the deadline is 25000. A negative value means none,
    // and 0 has expired at once.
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
    // Asked again while the board works through the requests owed: the read running is
    // answered in its turn, and one more request would only queue behind.
    if (operation == Operation::Read && ledger.isAnswering(clock.nowMs())) {
        // Only the deadline changes. The request count and firstRequest stay, and one finished()
        // serves both calls.
        setDeadline(until);
        return;
    }
    begin(Operation::Read, until);
    beginRead();
}

void ControllerSession::beginRead()
{
    requests = 0;
    garbledSeen = false;
    report.reset();
    // Taken just before the first request goes out, so that request gets exactly this number and
    // earlier ones compare as smaller.
    firstRequest = ledger.nextNumber();
    if (!link->isOpen()) {
        finish(Kind::DeviceLost);
        return;
    }
    askForParameters();
}

void ControllerSession::askForParameters()
{
    send(readRequest());
    ++requests;
    emit readRequestSent();
    armWait(rules.retryMs);
}

void ControllerSession::armWait(qint64 milliseconds)
{
    // No longer than what is left of the deadline.
    const qint64 left = remainingMs();
    // With a retry interval of 1000 ms and 400 ms left, the timer runs 400 ms, so the deadline is
    // noticed when it falls due.
    waitTimer->start(std::max<qint64>(0, left < 0 ? milliseconds : std::min(milliseconds, left)));
}

void ControllerSession::retryDue()
{
    if (!isBusy())
        return;
    waitTimer->stop();
    // A calibration is not retried: its timer was armed once for the whole deadline, so its end is
    // final.
    if (operation == Operation::Calibration) {
        error = tr("the controller did not finish the calibration");
        finish(Kind::NoAnswer);
        return;
    }
    const qint64 now = clock.nowMs();
    // Comes first, so that isAnswering() below judges by the debts that remain after the
    // write-off.
    ledger.writeOffAfterQuietSpell(now);
    // A board working through earlier requests gets no more behind them; the job waits.
    if (!deadlineHasExpired() && ledger.isAnswering(now)) {
        armWait(rules.retryMs);
        return;
    }
    const bool verifying = operation == Operation::Verify;
    // With requestsPerRead at 3, the read ends when the wait after the third request runs out.
    // Zero or less sets no limit, and a verification is bounded by its deadline alone.
    const bool lastRequest =
        !verifying && rules.requestsPerRead > 0 && requests >= rules.requestsPerRead;
    if (deadlineHasExpired() || lastRequest) {
        if (!wordHeard && ledger.readGotNoWord(firstRequest))
            noteOwed();
        error = tr("the controller sent no parameters");
        if (verifying) {
            finish(seen ? Kind::Mismatch : Kind::NoAnswer);
            return;
        }
        finish(garbledSeen ? Kind::Garbled : Kind::NoAnswer);
        return;
    }
    askForParameters();
}

void ControllerSession::readSucceeded()
{
    // The way through a reopening does not pass finish() here, so the wait for the request just
    // answered has to be stopped now.
    waitTimer->stop();
    if (operation == Operation::WriteBeforeReopening) {
        operation = Operation::ReadAfterReopening;
        emit flashWriteConfirmed();
        reopenAndRead();
        return;
    }
    // Without values from before the write there is nothing to compare, and any valid report ends
    // the operation as done.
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
    requests = 0;
    // Numbered after the lines went out, so a report owed to an earlier request cannot confirm
    // them.
    firstRequest = ledger.nextNumber();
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
    recordWriting();
    send(WriteToFlashLine);
    beginRead();
}

void ControllerSession::startWriteVerifiedByReopening(QDeadlineTimer until)
{
    // The values written are those the controller showed before.
    beforeWrite =
        report && report->isValidReport() ? std::optional(report->wireValues()) : std::nullopt;
    // The earlier values are saved first because beginRead() clears the report they come from.
    begin(Operation::WriteBeforeReopening, until);
    // The second half gets the same time afresh: with 10000 ms, each side of the reopening may
    // take that long.
    reopenAllowanceMs = until.isForever() ? -1 : until.remainingTime();
    recordWriting();
    send(WriteToFlashLine);
    beginRead();
}

void ControllerSession::reopenAndRead()
{
    // Closes the link directly, since the session's own close() would end the running operation as
    // Cancelled.
    link->close();
    noteOwed();
    if (open()) {
        // open() has already stored why it failed, and finish() fills in its own text only when
        // there is none.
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
    // Without a deadline no timer runs, and only the last acknowledgement, a cancel, a close or
    // the loss of the device ends the calibration.
    if (!until.isForever())
        armWait(remainingMs());
}

void ControllerSession::cancel()
{
    // Does nothing when idle. Requests already sent stay owed in the ledger, so their late answers
    // are still accounted for.
    if (isBusy())
        finish(Kind::Cancelled);
}

void ControllerSession::finish(Kind kind)
{
    waitTimer->stop();
    // Reset before finished() is emitted, so a receiver may start the next operation from its
    // slot; `ended` is set by then too, for lastFailure().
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
    // The ledger learns of the loss before the note is written, so the note reflects it.
    ledger.deviceLost();
    noteOwed();
    if (isBusy()) {
        error = tr("the device went away");
        finish(Kind::DeviceLost);
    }
    emit deviceLost();
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "conversation.h"
#include "failure.h"
#include "owedanswersnote.h"
#include "requestledger.h"
#include "sessionenvironment.h"
#include "sessionpolicy.h"

#include <QDeadlineTimer>
#include <QList>
#include <QObject>

#include <optional>

namespace Protocol {
struct Parameter;
}

class ByteLink;
class SessionClock;
class SessionEnvironment;
class SessionTimer;
class TrafficLog;

// The conversation with one controller over one serial link. Replies are framed by their
// content, however the line delivers them. Operations start at once, end with finished() and
// can be cancelled; nothing here waits or runs an event loop of its own. An operation ends
// with no Failure when done, or with NoAnswer (no report came for the requests the policy
// allows; while the board works through earlier requests no more are sent and the wait goes on,
// see RequestLedger's pacing), Garbled (answers, but no report that could be trusted), Corrupted (a
// report with corrupted words ended the read, see lastReport()), Mismatch (a verification saw
// reports, but never the expected values), DeviceLost or Cancelled.
class ControllerSession : public QObject
{
    Q_OBJECT

public:
    // Bytes that follow this long a pause may start a new reply.
    static constexpr int PauseMs = 30;

    // The line and the clock come from `environment`; it must outlive the session.
    ControllerSession(const QString &portName, const SessionPolicy &policy,
                      QObject *parent = nullptr,
                      SessionEnvironment &environment = SessionEnvironment::system());
    ~ControllerSession() override;

    void setTrafficLog(TrafficLog *log);
    // Opens the port with the controller's line settings and drops what it held before;
    // PortUnavailable, and why, when it will not open.
    Failure open();
    // Cancels what runs, hands the controller what was written and lets go of the port.
    void close();
    bool isOpen() const;
    QString portName() const;
    // How the last operation ended.
    const Failure &lastFailure() const { return ended; }
    const SessionPolicy &policy() const { return rules; }

    // Sends the bytes as they are; false when the system refused them.
    bool send(const QByteArray &bytes);

    // One operation at a time; starting one cancels the one running.
    // Asks for the parameters until a report answers (lastReport()); asked again while a read
    // runs and the board is answering (RequestLedger::isAnswering()), that read goes on.
    void startRead(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));
    // Sends `lines`, then reads until a report shows `expected`; only reports that arrive after
    // the lines were sent count.
    void startSetAndVerify(const QByteArray &lines, const Protocol::WireValues &expected,
                           QDeadlineTimer deadline);
    // Single lines, sent at once and leaving the operation that runs running; false when the
    // system refused the bytes. The controller acknowledges neither a value nor a write, and
    // the calibration's acknowledgements are answered as they come (answerEveryAcknowledgement).
    bool sendValue(const Protocol::Parameter &parameter, qint32 wire);
    bool sendWriteToFlash();
    bool sendCalibrationStart();

    // Writes to flash and waits until the controller answers a later request: it handles lines
    // in order, so the write has been done.
    void startWriteToFlash(QDeadlineTimer deadline);
    // Writes to flash, reopens the port (which restarts many boards) and reads back: Mismatch
    // when the controller then holds other values than before the write.
    void startWriteVerifiedByReopening(QDeadlineTimer deadline);
    // The three-step handshake, done once the final acknowledgement has arrived.
    void startCalibration(QDeadlineTimer deadline);
    void cancel();
    bool isBusy() const { return operation != Operation::None; }

    // The report the last read took, also a corrupted one that ended it.
    const std::optional<Protocol::Reply> &lastReport() const { return report; }
    // Values the controller held before the last write verified by reopening.
    const std::optional<Protocol::WireValues> &valuesBeforeWrite() const { return beforeWrite; }
    // How many requests the first report of the last read needed; more than one means the
    // controller did not answer at once (often: opening the port restarted it).
    int requestsForLastRead() const { return lastReadRequests; }
    // The last values a verification saw.
    const std::optional<Protocol::WireValues> &lastSeen() const { return seen; }

    // A reply and, for a report, the request it answers (none: nobody asked for it).
    struct Arrival
    {
        Protocol::Reply reply;
        std::optional<RequestLedger::Request> answered;
    };
    // Acknowledgements and reports (trusted or not) in the order they arrived, since the last
    // call. A report that answers a request owed by an earlier connection or run is drained:
    // it is not among them.
    QList<Protocol::Reply> takeReplies();
    QList<Arrival> takeArrivals();

    // What an earlier connection to this device left owed (RequestLedger::Handover); before
    // open(). Where the runtime folder holds a note for the device, the note is newer and wins:
    // any program on the device keeps it.
    void inherit(const RequestLedger::Handover &handover);
    // What this connection hands on to the next on the device.
    RequestLedger::Handover handover();
    // What the device's note said of it when the port opened (empty without a note): the last
    // program's knowledge, newer than any this program kept.
    const DeviceRecord &notedRecord() const { return noted; }
    // What this program knows of the device, for the note from now on. Until a front end keeps
    // it, the session keeps it from what it sends and reads (as gimbal-cli's commands want): the
    // first report shows the flash unless it shows the device as the note left it, but for the
    // values sent since; a value sent may or may not be taken until a report shows it; the
    // report that confirms a write to flash is flash.
    void keepRecord(const DeviceRecord &record);
    // How many lines have gone out (the ledger's send counter).
    quint64 linesSent() const { return ledger.linesSent(); }
    // A request has gone out since the last report came, and is owed.
    bool isAwaitingReport();
    // The number the next read request gets.
    quint64 nextRequestNumber() const { return ledger.nextNumber(); }
    // While the board works through requests sent before `number`: how many answers are still
    // to come before that one's; 0 when it is not answering (RequestLedger::isAnswering()).
    int answersAheadOf(quint64 number);

signals:
    // The policy's time after opening has passed: time to ask for the parameters.
    void readBackDue();
    void readRequestSent();
    void repliesArrived();
    // The write to flash of startWriteVerifiedByReopening() was answered; the reopening follows.
    void flashWriteConfirmed();
    void finished(const Failure &failure);
    // The device went away while open (adapter pulled out); the port has been released.
    void deviceLost();

private:
    // What runs, and how one step leads to the next:
    //
    //   from                  event                               to
    //   None                  startRead                           Read
    //   None                  startSetAndVerify                   Verify
    //   None                  startWriteToFlash                   WriteToFlash
    //   None                  startWriteVerifiedByReopening       WriteBeforeReopening
    //   None                  startCalibration                    Calibration
    //   WriteBeforeReopening  a report answers after the write    ReadAfterReopening (reopened)
    //   ReadAfterReopening    a report answers                    None (Done or Mismatch)
    //   Read, WriteToFlash    a report answers                    None (Done)
    //   Verify                a report shows the values           None (Done)
    //   Calibration           the final acknowledgement           None (Done)
    //   any but None          requests or deadline run out        None (NoAnswer, Garbled, ...)
    //   any but None          another start, cancel(), close()    None (Cancelled)
    //   any but None          the device goes away                None (DeviceLost)
    enum class Operation
    {
        None,
        Read,
        Verify,
        WriteToFlash,
        WriteBeforeReopening,
        ReadAfterReopening,
        Calibration
    };
    // The reading operations (Read, WriteToFlash and both halves of the reopening write) and
    // Verify take only a report that answers a request they sent themselves (the ledger says
    // which one a report answers); reports owed to earlier requests pass them by.

    // The wait for an answer is over: ask again, or end the operation.
    void retryDue();
    bool isReading() const;

    void onBytesArrived();
    void onDeviceLost();
    void handleReply(const Protocol::Reply &reply);
    void handleReport(const Protocol::Reply &reply);
    void handleReadReport(const Protocol::Reply &reply);
    void takeHandover();
    void noteOwed();
    // The session keeps the record itself (keepRecord() not called): values about to go out,
    // a report taken by a read or a verification.
    void recordSent(const QByteArray &bytes);
    void recordWriting();
    void recordReport(const Protocol::Reply &reply);
    void handleVerifyReport(const Protocol::Reply &reply);
    void begin(Operation next, QDeadlineTimer deadline);
    // The deadline on the session's clock; -1 for none.
    void setDeadline(QDeadlineTimer until);
    void setDeadlineIn(qint64 milliseconds);
    qint64 remainingMs() const;
    bool deadlineHasExpired() const;
    void beginRead();
    void askForParameters();
    void armWait(qint64 milliseconds);
    void readSucceeded();
    void finish(Failure::Kind kind);
    void discardReceived();
    void reopenAndRead();

    SessionPolicy rules;
    SessionClock &clock;
    ByteLink *link;
    OwedAnswersNote owedNote;
    RequestLedger ledger;
    // Given before open(), taken there unless the note is newer.
    std::optional<RequestLedger::Handover> given;
    DeviceRecord noted;
    DeviceRecord record;
    bool recordGiven = false;
    bool reportRecorded = false;
    bool handedOver = false;
    Protocol::ReplyFramer framer;
    // The wait for an answer to the last request ("retryTimer").
    SessionTimer *waitTimer;
    SessionTimer *readBackTimer;
    QList<Arrival> arrived;
    // The first request of the operation running, and whether any byte but a line's end has
    // come since it began.
    quint64 firstRequest = 0;
    bool wordHeard = false;
    // Why the operation running fails, once that is known.
    QString error;
    Failure ended;

    Operation operation = Operation::None;
    qint64 deadlineAt = -1;
    // The read running.
    int requests = 0;
    bool garbledSeen = false;
    std::optional<Protocol::Reply> report;
    int lastReadRequests = 0;

    // The verification running.
    Protocol::WireValues expected{};
    std::optional<Protocol::WireValues> seen;
    std::optional<Protocol::WireValues> beforeWrite;
    qint64 reopenAllowanceMs = -1;
};

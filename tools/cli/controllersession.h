// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "conversation.h"
#include "owedanswersnote.h"

#include <QDeadlineTimer>
#include <QObject>

#include <optional>

class SerialLink;
class TrafficLog;

// A conversation with the controller for a command-line program: each call runs the event loop
// until the controller has answered or the deadline has passed. Replies are framed by their
// content, not by pauses on the line, so slow bridges that deliver in pieces work too.
class ControllerSession : public QObject
{
    Q_OBJECT

public:
    static constexpr int ReadRetryMs = 1000;
    // The shortest quiet spell after which a read takes the line to owe nothing more.
    static constexpr int QuietFloorMs = 30;

    ControllerSession(const QString &portName, TrafficLog *trafficLog, QObject *parent = nullptr);
    ~ControllerSession() override;

    bool open();
    // Hands the controller what was written, then lets go of the port.
    void close();
    QString errorString() const { return error; }

    // Asks for the parameters every second until a marked report arrives and takes it. When an
    // earlier run on this port left answers owed, it takes reports until the line is quiet and a
    // further request has been answered instead, so that a late answer to that run's request is
    // not taken for the answer to this one.
    std::optional<Protocol::Reply> readParameters(QDeadlineTimer deadline);
    // How many requests the first report of the last successful read needed; more than one
    // means the controller did not answer at once (often: the port opening restarted it).
    int requestsForLastRead() const { return lastReadRequests; }

    struct Verification
    {
        bool matched = false;
        // The last report seen, when one came.
        std::optional<Protocol::WireValues> seen;
    };
    // Reads until a report shows `expected` or the deadline passes. Only reports that arrive
    // after this call starts count; a late answer to an earlier request is outlived by retries.
    Verification verify(const Protocol::WireValues &expected, QDeadlineTimer deadline);

    void send(const QByteArray &bytes);
    // The three-step handshake; true only once the final acknowledgement has arrived.
    bool calibrate(QDeadlineTimer deadline);

private:
    std::optional<Protocol::Reply> readFirstReport(QDeadlineTimer deadline);
    std::optional<Protocol::Reply> readAfterOwedAnswers(QDeadlineTimer deadline);
    // The next recognised reply; nothing when the deadline passed first or the device went.
    std::optional<Protocol::Reply> nextReply(QDeadlineTimer deadline);
    std::optional<Protocol::Reply> nextReport(QDeadlineTimer deadline);
    void waitForBytes(QDeadlineTimer deadline);
    bool interrupted() const;
    bool mustStop(QDeadlineTimer deadline) const;
    // Why a wait ended without an answer: interrupted, the device went, or `silence`.
    QString stopReason(const QString &silence) const;
    void discardReceived();

    SerialLink *link;
    OwedAnswersNote owedNote;
    // Read requests sent and not yet answered by a report.
    int owedReports = 0;
    bool answersOwedAtOpen = false;
    Protocol::ReplyFramer framer;
    bool deviceLost = false;
    bool bytesWaiting = false;
    int lastReadRequests = 0;
    QString error;
};

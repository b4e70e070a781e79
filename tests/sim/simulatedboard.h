// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "parametertable.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QQueue>

#include <functional>
#include <optional>

class MemoryLink;
class SimulatedClock;

// A gimbal controller on the far end of a line in memory, speaking as gimbal-sim does: it
// keeps the fifteen values and its flash, answers a read request with a report of the values
// as they were when asked, and each calibration line with its acknowledgement. Replies go out
// one after another, each its own delay after the one before. The world makes it misbehave:
// late, silent, forgetful of requests, garbling or splitting what it sends, restarting on open,
// losing acknowledgements, and vanishing.
class SimulatedBoard : public QObject
{
    Q_OBJECT

public:
    enum class Garbling
    {
        // The end marker is wrong: a report nobody may trust.
        Marker,
        // A word is no number: the report's values were damaged on the way.
        Word
    };

    // How it behaves; the world changes it as the run goes.
    struct Behaviour
    {
        int reportDelayMs = 20;
        int ackDelayMs = 1000;
        bool silent = false;
        int readsToIgnore = 0;
        int repliesToGarble = 0;
        Garbling garbling = Garbling::Marker;
        // Replies in pieces of this many bytes, this far apart; 0: whole.
        int pieceBytes = 0;
        int pieceGapMs = 0;
        bool restartsOnOpen = false;
        int bootMs = 1000;
        int acknowledgementsToDrop = 0;
        // Each reply a little later than its delay, by up to this much (the board's own dice).
        int jitterMs = 0;
        // After a restart it says who it is once booted; it sends back every line it gets.
        bool bootText = false;
        bool echo = false;
        // The next value lines: taken as a number off by `wrongBy`, or not at all.
        int valuesToTakeWrong = 0;
        int wrongBy = 1;
        int valueLinesToIgnore = 0;
        // The next writes to flash leave flash as it was.
        int flashWritesToFail = 0;
    };

    // What the board really did, for the rules to hold the tool's words against.
    struct Truth
    {
        // A read request received: on which link, when; answered or not yet.
        struct Request
        {
            int link = 0;
            qint64 receivedMs = 0;
            // Its report fully sent (-1: not, or never will be), and whether it was whole.
            qint64 deliveredMs = -1;
            bool whole = false;
            bool deliveredOnSameLink = false;
            // Its report was queued, and a restart dropped it before it went out.
            bool queued = false;
            bool lost = false;
            Protocol::WireValues values{};
        };
        // Reports still to go out for requests that came on `link`.
        int owedTo(int link) const;
        QList<Request> requests;
        // When the board's values last changed by something the tool was not told of: a
        // restart, a value line ignored or taken as another number.
        qint64 unseenChangeMs = -1;
        // Every content flash has had, oldest first.
        QList<Protocol::WireValues> flashContents;
        // What it held at each write line it got, and how many of those writes failed.
        QList<Protocol::WireValues> heldAtWrites;
        int failedWrites = 0;
        // The last write failed: flash holds what no tool can know.
        bool lastWriteFailed = false;
        // When a calibration line last came, or an acknowledgement last went out: what a
        // tool's wait for the calibration starts from.
        qint64 calibrationHeardMs = -1;
        // Final acknowledgements sent, on which link, when.
        QList<std::pair<int, qint64>> finalAcknowledgements;
        // When the step now measuring began (-1: none).
        qint64 measuringSinceMs = -1;
    };

    SimulatedBoard(SimulatedClock &clock, const Protocol::WireValues &values,
                   std::function<void(const QByteArray &)> note, QObject *parent = nullptr);

    Behaviour behaviour;

    const Protocol::WireValues &values() const { return held; }
    const Protocol::WireValues &flash() const { return flashValues; }
    int flashWrites() const { return writes; }
    // Measuring for a calibration the link numbered `link` started, and the step's
    // acknowledgement not yet sent (or dropped).
    bool isCalibratingFor(int link) const { return measuring > 0 && measuringFor == link; }
    bool isCalibrating() const { return measuring > 0; }
    const Truth &truth() const { return facts; }
    // A reply queued or on its way: the board owes bytes.
    bool isSending() const { return current.has_value() || !queue.isEmpty(); }
    bool isBooting() const;
    bool isPresent() const { return !absent; }
    int lineNumberNow() const { return line ? lineNumber : 0; }

    // The line: a link opens and closes it, and bytes go both ways.
    void attach(MemoryLink *link, int number);
    void detach(const MemoryLink *link);
    void receive(const QByteArray &bytes);
    // Pulled out and plugged in again: the line is lost, the board starts from flash.
    void vanish();
    // The power dips: it restarts from flash, the line stays.
    void powerDip();
    // Pulled out (the line is lost; no port reaches it) and plugged in again.
    void unplug();
    void plugIn();

private:
    struct Pending
    {
        QByteArray bytes;
        int delayMs;
        bool acknowledgement;
        // The index of the request in truth().requests a report answers; -1 for none.
        int answers = -1;
    };

    void restart();
    void handleLine(const QByteArray &line);
    void setParameter(const QList<QByteArray> &words);
    void answerRead();
    void acknowledge(const QByteArray &ack);
    void queueReply(const QByteArray &bytes, int delayMs, bool acknowledgement, int answers = -1);
    int jittered(int delayMs);
    void sayBootText();
    void startNext();
    void sendNextPiece();
    QByteArray garbled(QByteArray report);

    SimulatedClock &clock;
    std::function<void(const QByteArray &)> note;
    Protocol::WireValues held;
    Protocol::WireValues flashValues;
    int writes = 0;
    MemoryLink *line = nullptr;
    int lineNumber = 0;
    qint64 bootingUntil = -1;
    QByteArray pendingInput;
    bool readRequested = false;
    int measuring = 0;
    int measuringFor = 0;
    QQueue<Pending> queue;
    std::optional<Pending> current;
    quint64 sendEvent = 0;
    bool absent = false;
    quint32 dice = 1;
    Truth facts;
};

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

    // The line: a link opens and closes it, and bytes go both ways.
    void attach(MemoryLink *link, int number);
    void detach(const MemoryLink *link);
    void receive(const QByteArray &bytes);
    // Pulled out and plugged in again: the line is lost, the board starts from flash.
    void vanish();

private:
    struct Pending
    {
        QByteArray bytes;
        int delayMs;
        bool acknowledgement;
    };

    void restart();
    void handleLine(const QByteArray &line);
    void setParameter(const QList<QByteArray> &words);
    void answerRead();
    void acknowledge(const QByteArray &ack);
    void queueReply(const QByteArray &bytes, int delayMs, bool acknowledgement);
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
};

// SPDX-License-Identifier: GPL-3.0-or-later
#include "simulatedboard.h"

#include "commandlines.h"
#include "conversation.h"
#include "memorylink.h"
#include "simulatedclock.h"

using namespace Protocol;

namespace {

// gimbal-sim's line end.
const QByteArray LineEnd = "\r\n";

} // namespace

// Held and flash values start equal, so the two differ only once a "vmp" line has changed a value.
SimulatedBoard::SimulatedBoard(SimulatedClock &clock, const WireValues &values,
                               std::function<void(const QByteArray &)> note, QObject *parent)
    : QObject(parent)
    , clock(clock)
    , note(std::move(note))
    , held(values)
    , flashValues(values)
{}

void SimulatedBoard::attach(MemoryLink *link, int number)
{
    line = link;
    lineNumber = number;
    // Comes after the line is set: restart() leaves the line alone, so the link stays attached but
    // goes unheard until the boot time is over.
    if (behaviour.restartsOnOpen)
        restart();
}

void SimulatedBoard::detach(const MemoryLink *link)
{
    // A link that closes late must not cut off another that has attached since.
    if (line == link)
        line = nullptr;
}

void SimulatedBoard::vanish()
{
    note("board vanishes and comes back");
    // The line is null before lose() emits deviceLost(), so whatever a handler sets off finds the
    // board already unplugged.
    if (MemoryLink *lost = std::exchange(line, nullptr))
        lost->lose();
    restart();
}

void SimulatedBoard::restart()
{
    note("board restarts from flash");
    held = flashValues;
    pendingInput.clear();
    readRequested = false;
    measuring = 0;
    queue.clear();
    current.reset();
    // Left scheduled, the event would run sendNextPiece() with no current reply to send. Event
    // numbers start at 1, so 0 means none.
    if (sendEvent != 0)
        clock.cancel(std::exchange(sendEvent, 0));
    bootingUntil = clock.nowMs() + behaviour.bootMs;
}

void SimulatedBoard::receive(const QByteArray &bytes)
{
    // Bytes that come during boot are dropped, not kept. A restart at 5000 ms with bootMs 1000
    // ignores input up to 5999 ms and hears it from 6000 ms.
    if (clock.nowMs() < bootingUntil) {
        note("board ignores the line while booting");
        return;
    }
    pendingInput += bytes;
    qsizetype end;
    // One call may bring several lines or part of one; an unfinished line waits in pendingInput
    // for its '\n'.
    while ((end = pendingInput.indexOf('\n')) >= 0) {
        const QByteArray text = pendingInput.left(end).trimmed();
        pendingInput.remove(0, end + 1);
        if (!text.isEmpty())
            handleLine(text);
    }
}

void SimulatedBoard::handleLine(const QByteArray &text)
{
    const QList<QByteArray> words = text.simplified().split(' ');
    const QByteArray &command = words.first();
    // A read request is two lines in a row. Any other line between them clears the flag, and the
    // follow-up is then no request; blank lines don't reach this point.
    const bool followsReadRequest = readRequested;
    readRequested = command == commandWord(ReadRequestLine);

    if (command == commandWord(ReadRequestFollowUpLine) && followsReadRequest) {
        answerRead();
    } else if (command == "vmp") {
        setParameter(words);
    } else if (command == commandWord(WriteToFlashLine)) {
        // Counts each write command, even when flash held the same values already.
        flashValues = held;
        ++writes;
    } else if (const QByteArray ack = acknowledgementFor(command); !ack.isEmpty()) {
        acknowledge(ack);
    }
}

void SimulatedBoard::setParameter(const QList<QByteArray> &words)
{
    // Needs exactly three words, a known name and a whole number; anything else changes nothing
    // and gets no reply.
    const Parameter *parameter =
        words.size() == 3 ? findParameter(QString::fromLatin1(words.at(1))) : nullptr;
    bool ok = false;
    const qint32 value = words.size() == 3 ? words.at(2).toInt(&ok) : 0;
    if (parameter && ok)
        held[parameter->reportPosition] = value;
}

void SimulatedBoard::answerRead()
{
    // Counted before the silent check, so a silent board uses up its ignored requests too.
    if (behaviour.readsToIgnore > 0) {
        --behaviour.readsToIgnore;
        note("board ignores a read request");
        return;
    }
    if (behaviour.silent)
        return;
    QByteArray report = reportLine(held, LineEnd);
    if (behaviour.repliesToGarble > 0) {
        --behaviour.repliesToGarble;
        report = garbled(report);
    }
    queueReply(report, behaviour.reportDelayMs, false);
}

QByteArray SimulatedBoard::garbled(QByteArray report)
{
    QList<QByteArray> words = report.split(' ');
    if (behaviour.garbling == Garbling::Marker)
        words[ReportMarkerPosition] = "10O";
    else
        words[0] = "x" + words[0];
    return words.join(' ');
}

void SimulatedBoard::acknowledge(const QByteArray &ack)
{
    // The acknowledgement comes once the board has measured; it must be kept still till then.
    // Its later steps belong to the calibration the first step started.
    if (ack == commandWord(CalibrationStartLine) || measuring == 0)
        measuringFor = lineNumber;
    // One count per acknowledgement still owed; sendNextPiece() takes it off again.
    ++measuring;
    queueReply(ack + LineEnd, behaviour.ackDelayMs, true);
}

void SimulatedBoard::queueReply(const QByteArray &bytes, int delayMs, bool acknowledgement)
{
    queue.enqueue({bytes, delayMs, acknowledgement});
    // With a reply under way the new one waits its turn. Two acknowledgements queued together at 0
    // ms, each with a delay of 1000 ms, go out at 1000 and 2000 ms.
    if (!current)
        startNext();
}

void SimulatedBoard::startNext()
{
    if (queue.isEmpty())
        return;
    current = queue.dequeue();
    sendEvent = clock.schedule(
        current->delayMs, [this] { sendNextPiece(); }, this);
}

void SimulatedBoard::sendNextPiece()
{
    sendEvent = 0;
    Pending &reply = *current;
    // Done at the first piece only, by clearing the flag, so a split acknowledgement lowers the
    // count once. The count falls before delivery: the tool hears of the step when the board no
    // longer measures for it.
    if (reply.acknowledgement && measuring > 0) {
        --measuring;
        if (behaviour.acknowledgementsToDrop > 0) {
            --behaviour.acknowledgementsToDrop;
            note("board drops an acknowledgement");
            reply.bytes.clear();
        }
        reply.acknowledgement = false;
    }
    // With pieceBytes 5, a reply of 12 bytes goes out as 5, 5 and 2.
    const qsizetype size = behaviour.pieceBytes > 0 ? behaviour.pieceBytes : reply.bytes.size();
    const QByteArray piece = reply.bytes.left(size);
    reply.bytes.remove(0, size);
    if (!reply.bytes.isEmpty())
        sendEvent = clock.schedule(
            behaviour.pieceGapMs, [this] { sendNextPiece(); }, this);
    else
        current.reset();
    // What the tool does with the bytes may queue more replies behind these.
    if (!piece.isEmpty() && line)
        line->deliver(piece);
    // If delivery queued a reply while none was current, queueReply() has started it already.
    if (!current)
        startNext();
}

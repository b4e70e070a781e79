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

// Plays the board at the far end of a MemoryLink and records the truth the checkers judge by.
// receive() cuts input into lines and handleLine() acts on each at once, while replies wait in one
// queue: startNext() waits out a reply's delay and sendNextPiece() delivers it piece by piece.
// held is what the board works with, flashValues what a restart returns to. Replies name their
// request by its index in facts.requests, so entries there must keep their places.
SimulatedBoard::SimulatedBoard(SimulatedClock &clock, const WireValues &values,
                               std::function<void(const QByteArray &)> note, QObject *parent)
    : QObject(parent)
    , clock(clock)
    , note(std::move(note))
    , held(values)
    , flashValues(values)
{
    facts.flashContents.append(values);
}

// A request is owed from the queueing of its report until that is delivered or lost. A garbled
// report is therefore owed too, an ignored request is not.
int SimulatedBoard::Truth::owedTo(int link) const
{
    int owed = 0;
    for (const Request &request : requests)
        owed += request.link == link && request.queued && request.deliveredMs < 0 && !request.lost;
    return owed;
}

bool SimulatedBoard::isBooting() const
{
    return clock.nowMs() < bootingUntil;
}

void SimulatedBoard::attach(MemoryLink *link, int number)
{
    // Replies still queued go out on whichever line is attached when their turn comes, so a
    // request from link 1 may be answered on link 2; deliveredOnSameLink tells these apart.
    line = link;
    lineNumber = number;
    if (behaviour.restartsOnOpen)
        restart();
}

void SimulatedBoard::detach(const MemoryLink *link)
{
    // An older link that closes late must not cut off the one that took its place.
    if (line == link)
        line = nullptr;
}

void SimulatedBoard::vanish()
{
    note("board vanishes and comes back");
    // The pointer is cleared before lose(), so whatever deviceLost() sets off finds the old line
    // gone.
    if (MemoryLink *lost = std::exchange(line, nullptr))
        lost->lose();
    restart();
}

void SimulatedBoard::powerDip()
{
    note("board's power dips, the line stays");
    restart();
}

void SimulatedBoard::unplug()
{
    note("board pulled out");
    if (MemoryLink *lost = std::exchange(line, nullptr))
        lost->lose();
    absent = true;
}

void SimulatedBoard::plugIn()
{
    if (!absent)
        return;
    note("board plugged in");
    absent = false;
    restart();
}

void SimulatedBoard::restart()
{
    note("board restarts from flash");
    // Noted only if the restart really changes values, and before held is overwritten.
    if (held != flashValues)
        facts.unseenChangeMs = clock.nowMs();
    held = flashValues;
    pendingInput.clear();
    readRequested = false;
    measuring = 0;
    queue.clear();
    current.reset();
    // Emptying the queue drops these reports for good. Requests already answered, or never queued,
    // keep their state.
    for (Truth::Request &request : facts.requests)
        request.lost = request.lost || (request.queued && request.deliveredMs < 0);
    // A send event left standing would call sendNextPiece() with `current` empty.
    if (sendEvent != 0)
        clock.cancel(std::exchange(sendEvent, 0));
    bootingUntil = clock.nowMs() + behaviour.bootMs;
    facts.measuringSinceMs = -1;
    if (behaviour.bootText)
        clock.schedule(
            behaviour.bootMs, [this] { sayBootText(); }, this);
}

void SimulatedBoard::sayBootText()
{
    if (line && behaviour.bootText)
        line->deliver("\r\nGimbal controller 2.1 ready\r\n");
}

int SimulatedBoard::jittered(int delayMs)
{
    if (behaviour.jitterMs <= 0)
        return delayMs;
    // A linear congruential step: the same starting dice gives the same delays in every run. The
    // low bits of such a generator are its weakest, so eight are dropped; with jitterMs 5 the
    // remainder by 6 adds 0 to 5 ms.
    dice = dice * 1664525u + 1013904223u;
    return delayMs + int((dice >> 8) % quint32(behaviour.jitterMs + 1));
}

void SimulatedBoard::receive(const QByteArray &bytes)
{
    if (clock.nowMs() < bootingUntil) {
        note("board ignores the line while booting");
        return;
    }
    // Input may end in the middle of a line: of "a\nb", "a" is handled now and "b" waits for its
    // newline.
    pendingInput += bytes;
    qsizetype end;
    while ((end = pendingInput.indexOf('\n')) >= 0) {
        const QByteArray text = pendingInput.left(end).trimmed();
        pendingInput.remove(0, end + 1);
        // Calibration lines are answered with their own word: an echo of one would be its
        // acknowledgement, so a board that echoes sends back only the other lines.
        if (!text.isEmpty() && behaviour.echo && line &&
            acknowledgementFor(text.split(' ').first()).isEmpty())
            line->deliver(text + LineEnd);
        if (!text.isEmpty())
            handleLine(text);
    }
}

void SimulatedBoard::handleLine(const QByteArray &text)
{
    const QList<QByteArray> words = text.simplified().split(' ');
    const QByteArray &command = words.first();
    // The follow-up counts only right after the read request; another non-empty line between them
    // clears readRequested, and no report is sent.
    const bool followsReadRequest = readRequested;
    readRequested = command == commandWord(ReadRequestLine);

    if (command == commandWord(ReadRequestFollowUpLine) && followsReadRequest) {
        answerRead();
    } else if (command == "vmp") {
        setParameter(words);
    } else if (command == commandWord(WriteToFlashLine)) {
        ++writes;
        // Recorded before the failure is decided, so heldAtWrites includes attempts that
        // flashContents lacks.
        facts.heldAtWrites.append(held);
        if (behaviour.flashWritesToFail > 0) {
            --behaviour.flashWritesToFail;
            ++facts.failedWrites;
            facts.lastWriteFailed = true;
            note("board's flash write fails");
            return;
        }
        flashValues = held;
        facts.flashContents.append(held);
        facts.lastWriteFailed = false;
    } else if (const QByteArray ack = acknowledgementFor(command); !ack.isEmpty()) {
        acknowledge(ack);
    }
}

void SimulatedBoard::setParameter(const QList<QByteArray> &words)
{
    // A wrong number of words, an unknown name or a value that is no integer changes nothing and
    // uses up none of the faults below.
    const Parameter *parameter =
        words.size() == 3 ? findParameter(QString::fromLatin1(words.at(1))) : nullptr;
    bool ok = false;
    const qint32 value = words.size() == 3 ? words.at(2).toInt(&ok) : 0;
    if (!parameter || !ok)
        return;
    if (behaviour.valueLinesToIgnore > 0) {
        --behaviour.valueLinesToIgnore;
        note("board ignores a value line");
        facts.unseenChangeMs = clock.nowMs();
        return;
    }
    qint32 taken = value;
    if (behaviour.valuesToTakeWrong > 0) {
        --behaviour.valuesToTakeWrong;
        // With wrongBy 7, a line for 100 stores 107, and later reports show 107.
        taken = value + behaviour.wrongBy;
        note("board takes " + QByteArray::number(taken) + " for " + QByteArray::number(value));
        facts.unseenChangeMs = clock.nowMs();
    }
    held[parameter->reportPosition] = taken;
}

void SimulatedBoard::answerRead()
{
    // The request is recorded before any fault applies, with the values held now. The report is
    // built from them at once too, so changes made during its delay do not show in it.
    Truth::Request received;
    received.link = lineNumber;
    received.receivedMs = clock.nowMs();
    received.values = held;
    facts.requests.append(received);
    const int request = int(facts.requests.size()) - 1;
    if (behaviour.readsToIgnore > 0) {
        --behaviour.readsToIgnore;
        note("board ignores a read request");
        return;
    }
    if (behaviour.silent)
        return;
    QByteArray report = reportLine(held, LineEnd);
    facts.requests[request].whole = true;
    facts.requests[request].queued = true;
    if (behaviour.repliesToGarble > 0) {
        --behaviour.repliesToGarble;
        report = garbled(report);
        // Still queued and so still owed, but it can no longer pass as an answer.
        facts.requests[request].whole = false;
    }
    queueReply(report, behaviour.reportDelayMs, false, request);
}

QByteArray SimulatedBoard::garbled(QByteArray report)
{
    QList<QByteArray> words = report.split(' ');
    // Either way the number of words and the line end stay right: the marker gets a letter O for a
    // zero, or the first word an x in front.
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
    // measuring counts the steps whose acknowledgement has not yet begun to go out. Further steps
    // raise it without moving the start of the measurement.
    if (measuring == 0)
        facts.measuringSinceMs = clock.nowMs();
    facts.calibrationHeardMs = clock.nowMs();
    ++measuring;
    queueReply(ack + LineEnd, behaviour.ackDelayMs, true);
}

void SimulatedBoard::queueReply(const QByteArray &bytes, int delayMs, bool acknowledgement,
                                int answers)
{
    // The delay counts from a reply's turn, not from its queueing: two whole replies of 100 ms
    // each, queued together without jitter, go out after 100 and 200 ms.
    queue.enqueue({bytes, jittered(delayMs), acknowledgement, answers});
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
    // Copied because current.reset() below destroys what `reply` refers to.
    const int answers = reply.answers;
    // Done with the first piece only; the flag is cleared at the end, or later pieces would count
    // the same acknowledgement again.
    if (reply.acknowledgement && measuring > 0) {
        --measuring;
        facts.measuringSinceMs = measuring > 0 ? clock.nowMs() : -1;
        if (behaviour.acknowledgementsToDrop > 0) {
            --behaviour.acknowledgementsToDrop;
            note("board drops an acknowledgement");
            // With no bytes left nothing is delivered, and the reply ends in this same call.
            reply.bytes.clear();
        } else if (line) {
            facts.calibrationHeardMs = clock.nowMs();
        }
        if (line && !reply.bytes.isEmpty() &&
            reply.bytes.startsWith(acknowledgementFor(commandWord(CalibrationFinishLine)))) {
            facts.finalAcknowledgements.append({lineNumber, clock.nowMs()});
        }
        reply.acknowledgement = false;
    }
    // With pieceBytes 4 a reply of 10 bytes goes out as 4, 4 and 2, pieceGapMs apart; 0 sends it
    // whole.
    const qsizetype size = behaviour.pieceBytes > 0 ? behaviour.pieceBytes : reply.bytes.size();
    const QByteArray piece = reply.bytes.left(size);
    reply.bytes.remove(0, size);
    const bool complete = reply.bytes.trimmed().isEmpty();
    if (!reply.bytes.isEmpty())
        sendEvent = clock.schedule(
            behaviour.pieceGapMs, [this] { sendNextPiece(); }, this);
    else
        current.reset();
    // A report is all there once its words are: the line end after them adds nothing.
    if (answers >= 0 && complete && facts.requests[answers].deliveredMs < 0 &&
        !facts.requests[answers].lost) {
        Truth::Request &answered = facts.requests[answers];
        // Settled before deliver(), so a reader that reacts at once finds the record up to date. A
        // report that finishes with no line attached is lost.
        answered.lost = !line;
        if (line) {
            answered.deliveredMs = clock.nowMs();
            answered.deliveredOnSameLink = answered.link == lineNumber;
        }
    }
    // What the tool does with the bytes may queue more replies behind these.
    if (!piece.isEmpty() && line)
        line->deliver(piece);
    // If a reply queued during deliver() has already started, `current` is set; starting again
    // would overwrite it and leave two send events.
    if (!current)
        startNext();
}

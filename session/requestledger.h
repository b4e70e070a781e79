// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QtGlobal>

#include <optional>

// Which report answers which read request, for one connection to one device and for whatever
// the connections and runs before it left owed. It counts the requests and the lines sent,
// keeps when bytes and reports last came and when a value last went out, and applies every
// write-off. All times are on the session's clock; the hand-over converts to and from the clock
// every run shares.
//
// The rules, in the order they apply:
//
// 1. Order. The controller answers every request, repeats too, in the order they came: a
//    report answers the oldest request still owed. Why: the board keeps no request numbers,
//    so the order is all that ties a report to its request.
// 2. Horizon. A request is owed for `horizonMs` (20 s) from the latest of its sending, the
//    last report and the last bytes of any kind; then it is written off for good. Why: a board
//    that restarted dropped what it had not answered, and 20 s is three times a 6.5 s-late
//    bridge. Any bytes count, not only a report: a garbled or split report is an answer in
//    progress, and a board still answering must not lose its queue.
// 3. Two views. The other write-offs (4, 5 and 8) are guesses from time: a board that answers
//    late and one that dropped the requests look the same for a while. So they only end
//    waiting: the request a report is counted for (Answer::answered) skips them, but the
//    values of the report are merged against the oldest request that would be owed without
//    them (Request::sendsBefore): a value sent after that one is newer than the report. With
//    no request left to count it for, the report is counted for that oldest one (a late
//    answer after its read gave up is still the board's), and the requests after it are owed
//    again: the guess was wrong, the board is late and its queue is on its way. They are
//    handed on only as marked (rule 7). Why: a write-off that guessed wrong then ends a job early
//    at worst; it never lets an old value pass for the board's.
// 4. Quiet spell. With requests of an earlier connection or run still owed, a report of ours
//    followed by silence for longer than the board's delay and `quietMs` writes off the
//    requests sent before that report. Why: a board that answered at once and then no more
//    restarted and dropped the older ones; a late board is still working on them.
// 5. Not a word. A read that got no byte but a line's end writes off what it asked
//    (readGotNoWord()). Why: a board that went silent and answers again is believed at once,
//    not after the horizon; were it only late, rule 3 keeps its late report from passing for
//    a value.
// 6. Stale inherited answer. A report to a request an earlier connection or run left owed is
//    drained, never taken; so is one counted for our request while the oldest request it may
//    answer is inherited, not written off by the one before, and older than a value that
//    connection sent. Why: such a report holds the values of before that value. (Requests the
//    one before wrote off were, by two guesses, dropped: draining a report for each would make
//    every later run on a board that drops requests while it boots wait for answers that
//    never come.)
// 7. Hand-over. What is owed under rules 1 and 2 (marked where a guess wrote it off: the
//    next one waits for none of those, but merges against them), when the last report and the
//    last bytes came, when a value last went out and the board's delay go to the next
//    connection or run on the device (handover(), inherit()). Why: the next one drains those
//    answers instead of taking them for its own; without the last report's time it would
//    write them off at once as older than the horizon and take an earlier connection's late
//    answer for its read's. A device that went away hands on nothing: it lost its power and
//    its queue.
// 8. Prompt answer. A report within PromptMs of the newest request, from a board whose last
//    report came as promptly (its delay, also as handed on, is at most PromptMs), answers that
//    newest request when the ones owed before it went out, and its last reply of any kind
//    came, longer than PromptMs ago: such a board would have answered them by now, so they
//    were dropped (a guess: rule 3). A reply between (a slow acknowledgement) kept it busy. Those
//    are handed on for the horizon from their sending only, not from the last bytes: the reports
//    that keep coming answer newer requests. Why: a board that restarts on every open (its
//    reset hangs on DTR) drops the first request of each run, which goes out while it boots.
//    By the order alone the next report is counted for that one, each later job waits a retry
//    for the answer it already had, and the run hands a request on as owed; the next run,
//    whose open restarted the board again, drains its own answer for it, waits, learns a
//    longer delay and hands on more, slower each time. A late board is not taken for a quick
//    one: its first report, however soon after a retry, is counted in order, and its later
//    answers come its delay after their requests, not at once after a new one.
//
// Pacing (isAnswering()): the board's delay is learnt from each report: the time since the
// newest request owed went out (it is at least that late; exact once one request is owed), or,
// when the report is no prompt answer (PromptMs) and the board already had the oldest one owed
// at our last report, the time since that report if longer (a board that answers one request
// at a time; a quick board that dropped requests answers promptly and is not taken for a late
// one). Not since a report the connection or run before took (the delay it learnt stands
// instead): the open between may have restarted the board, and the time between two programs
// is none the board took. While the board
// works through the requests owed (a report came after the oldest owed went out) or a late board's
// delay has not passed, it is answering: nothing is piled behind, and a job waits, for at most its
// delay and one quiet time after the last report, never longer than the horizon.
class RequestLedger
{
public:
    struct Request
    {
        // Counts the requests of this ledger from 0; inherited ones too.
        quint64 number = 0;
        // When it went out.
        qint64 sentAtMs = 0;
        // How many lines had gone out before the oldest request the report may answer (rule 3):
        // values sent after them are newer than the report. For an owed request, its own.
        quint64 sendsBefore = 0;
        bool inherited = false;
        // Inherited as written off by a guess of the connection or run before (rule 7).
        bool guessedDropped = false;
    };

    // A request handed on: when it went out, on the shared clock, and whether a guess wrote it
    // off (rules 4, 5 and 8: no job waits for it, but a report may still answer it).
    struct Owed
    {
        qint64 sentAtMs = 0;
        bool writtenOff = false;

        bool operator==(const Owed &other) const
        {
            return sentAtMs == other.sentAtMs && writtenOff == other.writtenOff;
        }
    };

    // What a connection or run hands to the next on the same device, on the shared clock.
    struct Handover
    {
        QList<Owed> owed;
        std::optional<qint64> valuesSentAt;
        std::optional<qint64> lastReportAt;
        std::optional<qint64> lastBytesAt;
        // The board's delay as last learnt; negative: not known.
        qint64 delayMs = -1;

        bool isEmpty() const { return owed.isEmpty(); }
    };

    // What a report answers.
    struct Answer
    {
        // The request it is counted for; none: nobody asked for it.
        std::optional<Request> answered;
        // It answers what an earlier connection or run asked (rule 6): not to be taken.
        bool drained = false;
    };

    // A report this soon after the newest request is taken for that request's prompt answer
    // (a quick board), whatever else is owed.
    static constexpr qint64 PromptMs = 250;

    RequestLedger(qint64 horizonMs, qint64 quietMs);

    // What an earlier connection or run left owed; before any request of ours.
    void inherit(const Handover &handover, qint64 nowMs, qint64 sharedMs);
    Handover handover(qint64 nowMs, qint64 sharedMs);

    // A read request about to go out; owed before its bytes leave.
    Request requestSent(qint64 nowMs);
    // Any other line about to go out.
    void lineSent(qint64 nowMs);
    void bytesArrived(qint64 nowMs);
    Answer reportArrived(qint64 nowMs);
    // An acknowledgement or a line no reply can be: the board was busy with it (rule 8).
    void otherReplyArrived(qint64 nowMs);
    // Rule 4; true when something was written off.
    bool writeOffAfterQuietSpell(qint64 nowMs);
    // Rule 5 for a read whose requests are numbered from `firstRequest`; true when something
    // was written off.
    bool readGotNoWord(quint64 firstRequest);
    // The device went away: nothing is owed any more, by either view.
    void deviceLost();

    // The requests a report may still be counted for, oldest first.
    QList<Request> owedRequests(qint64 nowMs);
    int owedCount(qint64 nowMs) { return int(owedRequests(nowMs).size()); }
    // Owed requests numbered below `number`: the answers still to come before its own.
    int owedBefore(quint64 number, qint64 nowMs);
    bool isInheritedOwed(qint64 nowMs);
    // A request of ours has gone out since the last report and is owed.
    bool isAwaitingReport(qint64 nowMs);
    // See the pacing above.
    bool isAnswering(qint64 nowMs);

    quint64 nextNumber() const { return next; }
    quint64 linesSent() const { return sends; }
    std::optional<qint64> lastBytesAt() const { return lastBytes; }
    std::optional<qint64> lastReportAt() const { return lastReport; }
    std::optional<qint64> lastValueSentAt() const { return valuesSent; }
    qint64 delayMs() const { return delay; }
    qint64 horizonMs() const { return horizon; }

private:
    void applyHorizon(qint64 nowMs);
    void applyHorizon(QList<Request> &requests, qint64 nowMs) const;
    qint64 waitingSince(const Request &request) const;
    // How long a board that has been answering may stay quiet: its delay and a quiet time,
    // within the horizon.
    qint64 patienceMs() const;

    qint64 horizon;
    qint64 quiet;
    quint64 next = 0;
    quint64 sends = 0;
    // The requests numbered below this had gone out when the last report came.
    quint64 sentBeforeLastReport = 0;
    std::optional<qint64> lastBytes;
    std::optional<qint64> lastReport;
    // The last report came on this connection or run, not before it.
    bool reportOfOurs = false;
    // When this connection or run last took a reply of any kind.
    std::optional<qint64> lastReply;
    // When a line other than a read request last went out, also one an earlier connection or
    // run sent after the requests it left owed.
    std::optional<qint64> valuesSent;
    // When the connection or run before last sent a value, as it handed on.
    std::optional<qint64> inheritedValuesSent;
    qint64 delay = -1;
    // What a report may be counted for (rules 1, 2, 4, 5).
    QList<Request> owed;
    // What a report may answer (rules 1 and 2 only): values merge against it; it is handed on.
    QList<Request> unanswered;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#include "requestledger.h"

#include <algorithm>

namespace {

std::optional<qint64> converted(std::optional<qint64> at, qint64 offset)
{
    return at ? std::optional(*at + offset) : std::nullopt;
}

std::optional<qint64> later(std::optional<qint64> a, std::optional<qint64> b)
{
    if (!a)
        return b;
    if (!b)
        return a;
    return std::max(*a, *b);
}

} // namespace

RequestLedger::RequestLedger(qint64 horizonMs, qint64 quietMs)
    : horizon(horizonMs)
    , quiet(quietMs)
{}

void RequestLedger::inherit(const Handover &handover, qint64 nowMs, qint64 sharedMs)
{
    // The shared clock to ours: the same moment, whatever either counts from.
    const qint64 toOurs = nowMs - sharedMs;
    QList<Request> earlier;
    QList<Request> waitedFor;
    for (const Owed &request : handover.owed) {
        earlier.append({next++, request.sentAtMs + toOurs, 0, true, request.writtenOff});
        if (!request.writtenOff)
            waitedFor.append(earlier.last());
    }
    owed = waitedFor + owed;
    unanswered = earlier + unanswered;
    lastReport = later(lastReport, converted(handover.lastReportAt, toOurs));
    lastBytes = later(lastBytes, converted(handover.lastBytesAt, toOurs));
    inheritedValuesSent = converted(handover.valuesSentAt, toOurs);
    valuesSent = later(valuesSent, inheritedValuesSent);
    if (delay < 0)
        delay = std::min(handover.delayMs, horizon);
    applyHorizon(nowMs);
}

RequestLedger::Handover RequestLedger::handover(qint64 nowMs, qint64 sharedMs)
{
    applyHorizon(nowMs);
    const qint64 toShared = sharedMs - nowMs;
    Handover handed;
    for (const Request &request : std::as_const(unanswered)) {
        const bool waited = std::any_of(owed.cbegin(), owed.cend(), [&request](const Request &r) {
            return r.number == request.number;
        });
        // One a guess wrote off goes on for the horizon from its sending: the reports that keep
        // coming answer newer requests (rule 8).
        if (waited || nowMs - request.sentAtMs <= horizon)
            handed.owed.append({request.sentAtMs + toShared, !waited});
    }
    // Only a value sent after the oldest request owed makes its answer stale.
    if (!unanswered.isEmpty() && valuesSent && *valuesSent >= unanswered.first().sentAtMs)
        handed.valuesSentAt = *valuesSent + toShared;
    handed.lastReportAt = converted(lastReport, toShared);
    handed.lastBytesAt = converted(lastBytes, toShared);
    handed.delayMs = delay;
    return handed;
}

RequestLedger::Request RequestLedger::requestSent(qint64 nowMs)
{
    applyHorizon(nowMs);
    const Request request{next++, nowMs, sends++, false};
    owed.append(request);
    unanswered.append(request);
    return request;
}

void RequestLedger::lineSent(qint64 nowMs)
{
    ++sends;
    valuesSent = nowMs;
}

void RequestLedger::bytesArrived(qint64 nowMs)
{
    // What the horizon wrote off before these bytes stays written off.
    applyHorizon(nowMs);
    lastBytes = nowMs;
}

RequestLedger::Answer RequestLedger::reportArrived(qint64 nowMs)
{
    applyHorizon(nowMs);
    sentBeforeLastReport = next;
    Answer answer;
    if (unanswered.isEmpty()) {
        lastReport = nowMs;
        lastReply = nowMs;
        reportOfOurs = true;
        return answer;
    }
    // It answers one of those owed, at the latest the newest: at least this late. Unless it is
    // a prompt answer to the newest, a board that had the oldest already when it sent our last
    // report took the time since for this one (a board answering one request at a time).
    qint64 sample = nowMs - unanswered.last().sentAtMs;
    // Rule 8, with what the board showed before this report.
    const bool answersNewest =
        sample <= PromptMs && delay >= 0 && delay <= PromptMs && owed.size() > 1 &&
        owed.last().number == unanswered.last().number &&
        nowMs - std::max(owed.at(owed.size() - 2).sentAtMs, lastReply.value_or(0)) > PromptMs;
    // After a report the one before took, the time since is the time between two programs;
    // the delay that one learnt stands instead.
    if (sample > PromptMs && lastReport && unanswered.first().sentAtMs < *lastReport)
        sample = std::max(sample, reportOfOurs ? nowMs - *lastReport : delay);
    delay = std::min(sample, horizon);
    lastReport = nowMs;
    lastReply = nowMs;
    reportOfOurs = true;
    const Request oldest = unanswered.takeFirst();
    // No job waits, but the report answers a request a guess wrote off: a late board's answer
    // after its read gave up is still the board's, merged against that request.
    if (owed.isEmpty()) {
        answer.answered = oldest;
        answer.drained = oldest.inherited;
        // The guess was wrong: a board that answers a request a guess wrote off is late, not
        // restarted, and the rest of its queue is on its way. Those requests are owed again, and
        // so handed on as owed: the next program drains their answers.
        owed = unanswered;
        return answer;
    }
    // Rule 8: the older ones were dropped; values still merge against the oldest.
    Request counted = answersNewest ? owed.takeLast() : owed.takeFirst();
    if (answersNewest)
        owed.clear();
    counted.sendsBefore = std::min(counted.sendsBefore, oldest.sendsBefore);
    answer.answered = counted;
    answer.drained =
        counted.inherited || (oldest.inherited && !oldest.guessedDropped && inheritedValuesSent &&
                              *inheritedValuesSent >= oldest.sentAtMs);
    return answer;
}

void RequestLedger::otherReplyArrived(qint64 nowMs)
{
    lastReply = nowMs;
}

bool RequestLedger::writeOffAfterQuietSpell(qint64 nowMs)
{
    // Quiet for longer than the board's own delay: a late board still answering keeps them.
    if (!isInheritedOwed(nowMs) || !lastReport || nowMs - *lastReport < patienceMs())
        return false;
    const qsizetype before = owed.size();
    owed.erase(std::remove_if(owed.begin(), owed.end(),
                              [this](const Request &request) {
                                  return request.number < sentBeforeLastReport;
                              }),
               owed.end());
    return owed.size() != before;
}

bool RequestLedger::readGotNoWord(quint64 firstRequest)
{
    const qsizetype before = owed.size();
    owed.erase(std::remove_if(owed.begin(), owed.end(),
                              [firstRequest](const Request &request) {
                                  return request.number >= firstRequest;
                              }),
               owed.end());
    return owed.size() != before;
}

void RequestLedger::deviceLost()
{
    owed.clear();
    unanswered.clear();
    inheritedValuesSent.reset();
}

QList<RequestLedger::Request> RequestLedger::owedRequests(qint64 nowMs)
{
    applyHorizon(nowMs);
    return owed;
}

int RequestLedger::owedBefore(quint64 number, qint64 nowMs)
{
    applyHorizon(nowMs);
    return int(std::count_if(owed.cbegin(), owed.cend(),
                             [number](const Request &request) { return request.number < number; }));
}

bool RequestLedger::isInheritedOwed(qint64 nowMs)
{
    applyHorizon(nowMs);
    return !owed.isEmpty() && owed.first().inherited;
}

bool RequestLedger::isAwaitingReport(qint64 nowMs)
{
    applyHorizon(nowMs);
    return !owed.isEmpty() && !owed.last().inherited && owed.last().number >= sentBeforeLastReport;
}

bool RequestLedger::isAnswering(qint64 nowMs)
{
    applyHorizon(nowMs);
    if (owed.isEmpty())
        return false;
    const qint64 oldestSentAt = owed.first().sentAtMs;
    const qint64 patience = patienceMs();
    // Working through the queue: a report came after the oldest request owed went out.
    if (lastReport && *lastReport > oldestSentAt && nowMs - *lastReport < patience)
        return true;
    // A board later than the time between retries: its delay has not passed yet.
    return delay > quiet && nowMs - oldestSentAt < patience;
}

qint64 RequestLedger::patienceMs() const
{
    return std::min(std::max<qint64>(delay, 0) + quiet, horizon);
}

qint64 RequestLedger::waitingSince(const Request &request) const
{
    // The board answers in order: the oldest request waits from its sending or the last sign
    // of life, whichever is later; a slow board with many requests before it still answers.
    return std::max({request.sentAtMs, lastReport.value_or(request.sentAtMs),
                     lastBytes.value_or(request.sentAtMs)});
}

void RequestLedger::applyHorizon(qint64 nowMs)
{
    applyHorizon(owed, nowMs);
    applyHorizon(unanswered, nowMs);
}

void RequestLedger::applyHorizon(QList<Request> &requests, qint64 nowMs) const
{
    // A time ahead of now comes from another clock (the machine restarted): nothing to go by.
    while (!requests.isEmpty() &&
           (nowMs - waitingSince(requests.first()) > horizon || requests.first().sentAtMs > nowMs))
        requests.removeFirst();
}

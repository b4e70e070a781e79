// SPDX-License-Identifier: GPL-3.0-or-later
#include "requestledger.h"

#include <algorithm>
#include <limits>

RequestLedger::RequestLedger(qint64 horizonMs)
    : horizon(horizonMs)
{}

void RequestLedger::inherit(const QList<qint64> &sentAtMs, qint64 nowMs)
{
    QList<Request> earlier;
    for (const qint64 at : sentAtMs)
        earlier.append({next++, at, 0, true});
    owed = earlier + owed;
    writeOff(nowMs);
}

RequestLedger::Request RequestLedger::record(qint64 nowMs, quint64 sendsBefore)
{
    const Request request{next++, nowMs, sendsBefore, false};
    owed.append(request);
    return request;
}

std::optional<RequestLedger::Request> RequestLedger::answer(qint64 nowMs)
{
    writeOff(nowMs);
    if (owed.isEmpty())
        return std::nullopt;
    lastAnswerAt = nowMs;
    return owed.takeFirst();
}

QList<RequestLedger::Request> RequestLedger::owedRequests(qint64 nowMs)
{
    writeOff(nowMs);
    return owed;
}

bool RequestLedger::isInheritedOwed(qint64 nowMs)
{
    writeOff(nowMs);
    return !owed.isEmpty() && owed.first().inherited;
}

void RequestLedger::writeOff(qint64 nowMs)
{
    // A time ahead of now comes from another clock (the machine restarted): nothing to go by.
    // The board answers in order, so the oldest request waits from its sending or the last
    // answer, whichever is later: a slow board with many requests before it still answers it.
    const auto waited = [this, nowMs](const Request &request) {
        return nowMs - std::max(request.sentAtMs, lastAnswerAt);
    };
    while (!owed.isEmpty() && (waited(owed.first()) > horizon || owed.first().sentAtMs > nowMs))
        owed.removeFirst();
}

void RequestLedger::writeOffBefore(quint64 number)
{
    while (!owed.isEmpty() && owed.first().number < number)
        owed.removeFirst();
}

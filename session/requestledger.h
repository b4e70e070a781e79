// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QtGlobal>

#include <limits>
#include <optional>

// The read requests a controller still owes a report, oldest first. The controller answers
// requests in order, each one, repeats too: every report answers the oldest request still owed.
// A request owed by an earlier connection or run on the same device is inherited: its report is
// drained, never taken as the answer to one of ours.
//
// Write-off: a board that restarts drops the requests it had not answered. A request owed
// longer than the horizon (SessionPolicy::owedHorizonMs, 20 s: three times a 6.5 s-late bridge,
// longer than a window read's three requests 3 s apart) is taken to be dropped and owed no more;
// it is owed from when it was sent or the last report came, whichever is later, as the board
// answers in order.
// So are the requests sent before the last report once the line has been quiet for a retry
// time while inherited ones are still owed (ControllerSession): a board that answered at once
// and then no more dropped the earlier ones. Not when a value went out after them: a late
// answer to one would then pass for a fresh one.
class RequestLedger
{
public:
    struct Request
    {
        // Counts the requests of this ledger from 0; inherited ones too.
        quint64 number = 0;
        // When it went out, on the session's clock.
        qint64 sentAtMs = 0;
        // How many lines had been sent before it.
        quint64 sendsBefore = 0;
        bool inherited = false;
    };

    explicit RequestLedger(qint64 horizonMs);

    // Owed by an earlier connection or run, sent at these times (oldest first).
    void inherit(const QList<qint64> &sentAtMs, qint64 nowMs);
    // A request about to go out.
    Request record(qint64 nowMs, quint64 sendsBefore);
    // A report came: the request it answers, if any is owed.
    std::optional<Request> answer(qint64 nowMs);
    // Everything owed is owed no more (a line that stayed quiet long enough after answers).
    void clear() { owed.clear(); }
    // Requests numbered below `number` are owed no more.
    void writeOffBefore(quint64 number);

    // The requests still owed, written off ones left out.
    QList<Request> owedRequests(qint64 nowMs);
    int owedCount(qint64 nowMs) { return int(owedRequests(nowMs).size()); }
    bool isInheritedOwed(qint64 nowMs);
    // The number the next request gets.
    quint64 nextNumber() const { return next; }
    qint64 horizonMs() const { return horizon; }

private:
    void writeOff(qint64 nowMs);

    qint64 horizon;
    // When the last report came.
    qint64 lastAnswerAt = std::numeric_limits<qint64>::min();
    quint64 next = 0;
    QList<Request> owed;
};

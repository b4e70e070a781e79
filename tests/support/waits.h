// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTest>

#include <chrono>
#include <thread>

// The only places a test lets time pass without waiting for something. Everything else waits
// on a signal or polls with a deadline (QSignalSpy::wait, QTRY_*, QTest::qWaitFor);
// tests/check-waits.sh keeps it so.
namespace Waits {

// How long a test watches to see that something does NOT happen (a reply changes nothing, no
// request follows): many deliveries of a pseudo-terminal and passes of the event loop, on a
// busy machine too.
inline constexpr int NoEffectMs = 400;

// Nothing announces that something did not happen: the event loop runs for `ms` first, so
// whatever would be due by then has happened when the test looks. Say at the call what it
// waits out when it is not NoEffectMs.
inline void watchNothingHappen(int ms = NoEffectMs)
{
    QTest::qWait(ms);
}

// Spaces bytes or acts in time where the spacing is what the case is made of: pieces of a reply
// that arrive apart, a line that is never quiet, a reconnect within a timer's interval.
inline void pace(int ms)
{
    QTest::qWait(ms);
}

// The same for a far end played in a thread of its own, without an event loop: a slow reader,
// a writer that pauses.
inline void paceThisThread(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// For pictures only, never for a check: lets a shown window's style finish painting.
inline void letPaintSettle(int ms)
{
    QTest::qWait(ms);
}

} // namespace Waits

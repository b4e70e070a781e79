// SPDX-License-Identifier: GPL-3.0-or-later
#include "exitwait.h"

#include <utility>

// Keeps one flag: asking for an exit sets or clears it, and the first Save outcome afterwards
// consumes it, so each wait is answered once.
bool ExitWait::asked(bool saveRuns)
{
    waiting = saveRuns;
    return waiting;
}

ExitWait::Outcome ExitWait::saveEnded(bool written)
{
    if (!std::exchange(waiting, false))
        return Outcome::NotWaiting;
    return written ? Outcome::Exit : Outcome::StayOpen;
}

ExitWait::Outcome ExitWait::saveRefused()
{
    return std::exchange(waiting, false) ? Outcome::StayOpen : Outcome::NotWaiting;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "interruptwatch.h"

#include "interruptwatch_p.h"

namespace InterruptWatchState {

// Null before a watch is constructed and after it is destroyed.
InterruptWatch *theWatch = nullptr;
// Written in a signal handler, hence the type; 0 means none received.
volatile std::sig_atomic_t receivedSignal = 0;

} // namespace InterruptWatchState

InterruptWatch *InterruptWatch::instance()
{
    return InterruptWatchState::theWatch;
}

int InterruptWatch::pendingSignal()
{
    return int(InterruptWatchState::receivedSignal);
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <csignal>

class InterruptWatch;

// What both halves of the watch share with its handlers.
namespace InterruptWatchState {

extern InterruptWatch *theWatch;
extern volatile std::sig_atomic_t receivedSignal;

} // namespace InterruptWatchState

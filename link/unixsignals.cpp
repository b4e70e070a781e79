// SPDX-License-Identifier: GPL-3.0-or-later
#include "unixsignals.h"

#include <csignal>

namespace UnixSignals {

void install(const int *numbers, int count, Handler handler)
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND puts the default action back as the handler is entered, which is what lets a
    // second signal end the program. SA_RESTART resumes interrupted system calls where the system
    // supports it.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int i = 0; i < count; ++i) {
        struct sigaction previous = {};
        if (::sigaction(numbers[i], nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN)
            ::sigaction(numbers[i], &action, nullptr);
    }
}

void restore(const int *numbers, int count, Handler handler)
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < count; ++i) {
        // A signal already delivered is back at its default, so it no longer matches and is left
        // alone.
        struct sigaction current = {};
        if (::sigaction(numbers[i], nullptr, &current) == 0 && current.sa_handler == handler)
            ::sigaction(numbers[i], &action, nullptr);
    }
}

} // namespace UnixSignals

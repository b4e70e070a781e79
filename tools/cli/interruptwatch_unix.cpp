// SPDX-License-Identifier: GPL-3.0-or-later
// SIGINT, SIGTERM and SIGHUP through a self-pipe.
#include "interruptwatch.h"

#include "interruptwatch_p.h"

#include "unixsignals.h"

#include <QSocketNotifier>

#include <iterator>

#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {

using InterruptWatchState::receivedSignal;
using InterruptWatchState::theWatch;

int wakePipe[2] = {-1, -1};
constexpr int watchedSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Keeps the first signal only. The write does nothing but wake the event loop; if the pipe is
// full, the bytes already in it do that.
void onSignal(int number)
{
    if (receivedSignal == 0)
        receivedSignal = number;
    const char byte = 1;
    [[maybe_unused]] const auto ignored = ::write(wakePipe[1], &byte, 1);
}

} // namespace

InterruptWatch::InterruptWatch(QObject *parent)
    : QObject(parent)
{
    theWatch = this;
    // Without a pipe no handler is installed, and the signals keep the effect they had.
    // Non-blocking matters at both ends: the handler must not hang, and the loop in deliver() ends
    // when the pipe is empty.
    if (::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto *notifier = new QSocketNotifier(wakePipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &InterruptWatch::deliver);
    UnixSignals::install(watchedSignals, int(std::size(watchedSignals)), onSignal);
}

InterruptWatch::~InterruptWatch()
{
    UnixSignals::restore(watchedSignals, int(std::size(watchedSignals)), onSignal);
    theWatch = nullptr;
}

void InterruptWatch::deliver()
{
    char bytes[16];
    // Empties the pipe, so several signals in quick succession may give a single `interrupted`.
    while (::read(wakePipe[0], bytes, sizeof bytes) > 0) {
    }
    if (receivedSignal != 0)
        emit interrupted(int(receivedSignal));
}

// SPDX-License-Identifier: GPL-3.0-or-later
// SIGTERM, SIGHUP and SIGINT through a self-pipe.
#include "terminationwatch.h"

#include "unixsignals.h"

#include <QSocketNotifier>

#include <iterator>

#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The handler writes the signal number into a pipe, and a notifier on the event loop reads it back
// and emits terminationRequested, so no Qt code runs in signal context.
int wakePipe[2] = {-1, -1};
constexpr int watchedSignals[] = {SIGTERM, SIGHUP, SIGINT};

void onSignal(int number)
{
    const char byte = char(number);
    [[maybe_unused]] const auto ignored = ::write(wakePipe[1], &byte, 1);
}

} // namespace

TerminationWatch::TerminationWatch(QObject *parent)
    : QObject(parent)
{
    // The pipe is made once and shared by later watches. Being non-blocking, it ends the read loop
    // below when drained and never stalls the handler when full.
    if (wakePipe[0] < 0 && ::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto *notifier = new QSocketNotifier(wakePipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        char number = 0;
        while (::read(wakePipe[0], &number, 1) == 1)
            emit terminationRequested(int(number));
    });
    UnixSignals::install(watchedSignals, int(std::size(watchedSignals)), onSignal);
}

TerminationWatch::~TerminationWatch()
{
    UnixSignals::restore(watchedSignals, int(std::size(watchedSignals)), onSignal);
}

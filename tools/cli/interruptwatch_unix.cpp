// SPDX-License-Identifier: GPL-3.0-or-later
// SIGINT, SIGTERM and SIGHUP through a self-pipe.
#include "interruptwatch.h"

#include <QSocketNotifier>

#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {

InterruptWatch *theWatch = nullptr;
volatile std::sig_atomic_t receivedSignal = 0;
int wakePipe[2] = {-1, -1};
constexpr int watchedSignals[] = {SIGINT, SIGTERM, SIGHUP};

void onSignal(int number)
{
    if (receivedSignal == 0)
        receivedSignal = number;
    const char byte = 1;
    [[maybe_unused]] const auto ignored = ::write(wakePipe[1], &byte, 1);
}

} // namespace

InterruptWatch *InterruptWatch::instance()
{
    return theWatch;
}

int InterruptWatch::pendingSignal()
{
    return int(receivedSignal);
}

InterruptWatch::InterruptWatch(QObject *parent)
    : QObject(parent)
{
    theWatch = this;
    if (::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto *notifier = new QSocketNotifier(wakePipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &InterruptWatch::deliver);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // A second signal of the same kind ends the program at once, for when it is stuck.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (const int number : watchedSignals) {
        // A program started with a signal ignored (nohup) keeps it ignored.
        struct sigaction previous = {};
        if (::sigaction(number, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN)
            ::sigaction(number, &action, nullptr);
    }
}

InterruptWatch::~InterruptWatch()
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int number : watchedSignals) {
        struct sigaction current = {};
        if (::sigaction(number, nullptr, &current) == 0 && current.sa_handler == onSignal)
            ::sigaction(number, &action, nullptr);
    }
    theWatch = nullptr;
}

void InterruptWatch::deliver()
{
    char bytes[16];
    while (::read(wakePipe[0], bytes, sizeof bytes) > 0) {
    }
    if (receivedSignal != 0)
        emit interrupted(int(receivedSignal));
}

// SPDX-License-Identifier: GPL-3.0-or-later
// The console's Ctrl-C, Ctrl-Break and close events.
#include "interruptwatch.h"

#include <QCoreApplication>

#include <csignal>

#include <windows.h>

namespace {

InterruptWatch *theWatch = nullptr;
volatile std::sig_atomic_t receivedSignal = 0;

BOOL WINAPI onConsoleEvent(DWORD event)
{
    // Runs on a thread of its own: record, wake the event loop, and keep the process alive.
    const int number =
        event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT ? 1
                                                                                                : 2;
    if (receivedSignal == 0)
        receivedSignal = number;
    if (InterruptWatch *watch = theWatch)
        QMetaObject::invokeMethod(watch, "deliver", Qt::QueuedConnection);
    return TRUE;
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
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

InterruptWatch::~InterruptWatch()
{
    SetConsoleCtrlHandler(onConsoleEvent, FALSE);
    theWatch = nullptr;
}

void InterruptWatch::deliver()
{
    emit interrupted(int(receivedSignal));
}

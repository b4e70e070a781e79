// SPDX-License-Identifier: GPL-3.0-or-later
// The console's Ctrl-C, Ctrl-Break and close events.
#include "interruptwatch.h"

#include "interruptwatch_p.h"

#include <QCoreApplication>

#include <csignal>

#include <windows.h>

namespace {

using InterruptWatchState::receivedSignal;
using InterruptWatchState::theWatch;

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

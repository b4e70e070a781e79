// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandcontext.h"

#include <cstdio>

// Reports a history that cannot be kept, tells whether a stop signal is pending, and waits for a
// session's operation to end.
Context::Context()
{
    QObject::connect(&history, &HistoryKeeper::unavailable, [](const QString &reason) {
        std::fprintf(stderr, "gimbal-cli: the history is not kept: %s\n", qPrintable(reason));
    });
}

bool interrupted()
{
    return InterruptWatch::pendingSignal() != 0;
}

Failure waitFor(ControllerSession &session, QDeadlineTimer deadline)
{
    // An idle session has nothing left to finish, so waiting could last until the deadline.
    if (session.isBusy())
        waitForSignal(&session, &ControllerSession::finished, deadline);
    // Still busy means the deadline passed or the user interrupted.
    if (session.isBusy())
        session.cancel();
    return session.lastFailure();
}

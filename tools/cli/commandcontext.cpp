// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandcontext.h"

bool interrupted()
{
    return InterruptWatch::pendingSignal() != 0;
}

ControllerSession::Outcome waitFor(ControllerSession &session, QDeadlineTimer deadline)
{
    using Outcome = ControllerSession::Outcome;
    Outcome outcome = Outcome::Cancelled;
    const QMetaObject::Connection recorder = QObject::connect(
        &session, &ControllerSession::finished, [&outcome](Outcome ended) { outcome = ended; });
    if (session.isBusy())
        waitForSignal(&session, &ControllerSession::finished, deadline);
    if (session.isBusy())
        session.cancel();
    QObject::disconnect(recorder);
    return outcome;
}

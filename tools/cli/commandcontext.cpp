// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandcontext.h"

#include <cstdio>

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

namespace {

// What ended a job that was not answered, as the session says it.
Failure endOf(const Controller &controller, std::optional<Controller::JobEnd> end)
{
    using Kind = Failure::Kind;
    if (end == Controller::JobEnd::Answered)
        return {};
    const ControllerSession *session = controller.session();
    if (!end || !session || !session->lastFailure())
        return {end ? Kind::NoAnswer : Kind::Cancelled,
                end ? QStringLiteral("the controller sent no parameters")
                    : QStringLiteral("interrupted")};
    return session->lastFailure();
}

} // namespace

Failure runJob(Controller &controller, Controller::Job job, QDeadlineTimer deadline,
               const std::function<Failure()> &act)
{
    std::optional<Controller::JobEnd> end;
    const QMetaObject::Connection watch =
        QObject::connect(&controller, &Controller::jobEnded,
                         [&end, job](Controller::Job ended, Controller::JobEnd how) {
                             if (ended == job)
                                 end = how;
                         });
    const Failure refused = act();
    while (!refused && !end && controller.isRunning(job) && !deadline.hasExpired() &&
           !interrupted())
        waitForSignal(&controller, &Controller::jobEnded, deadline);
    QObject::disconnect(watch);
    if (refused)
        return refused;
    return endOf(controller, end);
}

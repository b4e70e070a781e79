// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandcontext.h"

#include <cstdio>

// Reports an unavailable history on stderr and runs controller jobs to their end. runJob starts a
// job through the caller's act, waits for its jobEnded signal, and lets endOf turn the recorded
// end into a Failure, where an empty one means the job was answered.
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

// What ended a job that was not answered, in the words the session uses for it.
Failure endOf(const Controller &controller, std::optional<Controller::JobEnd> end)
{
    using Kind = Failure::Kind;
    using End = Controller::JobEnd;
    if (end == End::Answered)
        return {};
    if (end == End::DeviceLost)
        return {Kind::DeviceLost, QStringLiteral("the device went away")};
    if (!end || end != End::NoAnswer)
        return {Kind::Cancelled, QStringLiteral("interrupted")};
    // How the session's requests ended: no answer, garbled or corrupted.
    const ControllerSession *session = controller.session();
    // The session's own failure tells more than the general message below, which serves when there
    // is no session or it recorded none.
    if (session && session->lastFailure())
        return session->lastFailure();
    return {Kind::NoAnswer, QStringLiteral("the controller sent no parameters")};
}

} // namespace

Failure runJob(Controller &controller, Controller::Job job, QDeadlineTimer deadline,
               const std::function<Failure()> &act)
{
    // Connected before act() runs, so an end signalled during the act is still recorded.
    std::optional<Controller::JobEnd> end;
    const QMetaObject::Connection watch =
        QObject::connect(&controller, &Controller::jobEnded,
                         [&end, job](Controller::Job ended, Controller::JobEnd how) {
                             if (ended == job)
                                 end = how;
                         });
    const Failure refused = act();
    // Another job's end also wakes the wait, hence the loop; the deadline is a fixed point in
    // time, so extra rounds don't lengthen it.
    while (!refused && !end && controller.isRunning(job) && !deadline.hasExpired() &&
           !interrupted())
        waitForSignal(&controller, &Controller::jobEnded, deadline);
    // The lambda writes to the local end by reference, so it must not outlive this call.
    QObject::disconnect(watch);
    if (refused)
        return refused;
    return endOf(controller, end);
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobschecker.h"

#include "simulationrun.h"

#include <QMetaEnum>

namespace {

// Holds the window's job signals against what the simulated board recorded. windowStarted() hooks
// a fresh JobWatch and handlers of its own to the window; started keeps the time and link of each
// job's latest start, and ended() and noticed() look in the board's truth for a report or a final
// acknowledgement on the link. acting, set around an act, tells the user's doing from the board's.
// quiet() then asks for jobs left open, and healed() for an answered read.
template <typename Enum> QString nameOf(Enum value)
{
    return QString::fromLatin1(QMetaEnum::fromType<Enum>().valueToKey(int(value)));
}

} // namespace

// The window is the context of these handlers, so they go when it goes. They hold `run` by
// reference, so the run must outlive the window.
void JobsChecker::windowStarted(SimulationRun &run, Controller &window)
{
    jobs = std::make_unique<JobWatch>();
    jobs->watch(window);
    started.clear();
    QObject::connect(&window, &Controller::jobStarted, &window, [this, &run](Controller::Job job) {
        started.insert(job, {run.nowMs(), run.windowLink()});
        // A new read voids the result of the one before, or healed() could pass on an old answer
        // while the latest read is still open.
        if (job == Controller::Job::Read)
            lastReadEnd.reset();
    });
    QObject::connect(
        &window, &Controller::jobEnded, &window,
        [this, &run](Controller::Job job, Controller::JobEnd end) { ended(run, job, end); });
    QObject::connect(&window, &Controller::notice, &window,
                     [this, &run](Controller::Notice kind) { noticed(run, kind); });
}

void JobsChecker::windowEnding(SimulationRun &)
{
    jobs.reset();
}

bool JobsChecker::reportCame(SimulationRun &run, int link, qint64 sinceMs)
{
    SimulatedBoard *board = run.windowBoard();
    if (!board)
        return false;
    // What counts is when the request reached the board, not when its report came: for a job begun
    // at 500, a request received at 480 and answered at 520 is no answer. A report finished on a
    // later connection does not count either.
    for (const SimulatedBoard::Truth::Request &request : board->truth().requests)
        if (request.link == link && request.receivedMs >= sinceMs && request.whole &&
            request.deliveredOnSameLink)
            return true;
    return false;
}

bool JobsChecker::finalAcknowledgementCame(SimulationRun &run, int link, qint64 sinceMs)
{
    SimulatedBoard *board = run.windowBoard();
    if (!board)
        return false;
    for (const auto &[ackLink, atMs] : board->truth().finalAcknowledgements)
        if (ackLink == link && atMs >= sinceMs)
            return true;
    return false;
}

void JobsChecker::ended(SimulationRun &run, Controller::Job job, Controller::JobEnd end)
{
    using Job = Controller::Job;
    using End = Controller::JobEnd;
    if (job == Job::Read)
        lastReadEnd = end;
    // Without an act the clock is running, so the end came from the board or a timer and is not
    // the user's.
    const bool byUser = acting && !acting->isBoards();
    if (end == End::Interrupted && !byUser)
        run.violated(QStringLiteral("a job ends interrupted only by what the user did"),
                     QStringLiteral("%1: device lost or answered").arg(nameOf(job)),
                     QStringLiteral("%1: interrupted").arg(nameOf(job)));
    if (end == End::DeviceLost && byUser)
        run.violated(QStringLiteral("a job ends \"device lost\" only when the device went away"),
                     QStringLiteral("%1: interrupted (%2)").arg(nameOf(job), acting->text()),
                     QStringLiteral("%1: device lost").arg(nameOf(job)));
    if (!started.contains(job) || (end != End::Answered && end != End::NoAnswer))
        return;
    const Started since = started.value(job);
    // The lookups below go through the window's present board and link, so a job begun on another
    // link cannot be judged by them.
    if (!run.windowBoard() || run.windowLink() != since.link)
        return;
    // For a calibration any final acknowledgement on this link will do, even one sent before the
    // job began, hence the 0.
    const bool answered = job == Job::Calibration ? finalAcknowledgementCame(run, since.link, 0)
                                                  : reportCame(run, since.link, since.atMs);
    // "No answer" is measured from the start only: with an acknowledgement at 900 and a
    // calibration begun at 1000, neither Answered nor NoAnswer is reported as false by these
    // checks.
    const bool sinceStart =
        job == Job::Calibration ? finalAcknowledgementCame(run, since.link, since.atMs) : answered;
    if (end == End::Answered && !answered)
        run.violated(QStringLiteral("a job ends answered only when the board answered it"),
                     QStringLiteral("%1: no answer (the board sent none)").arg(nameOf(job)),
                     QStringLiteral("%1: answered").arg(nameOf(job)));
    if (end == End::NoAnswer && sinceStart)
        run.violated(QStringLiteral("a job ends \"no answer\" only when the board did not answer "
                                    "a request sent after it began"),
                     QStringLiteral("%1: answered (the board answered since %2 ms)")
                         .arg(nameOf(job))
                         .arg(since.atMs),
                     QStringLiteral("%1: no answer").arg(nameOf(job)));
    // With a start at 5000 and the deadline of 30 s, giving up at 34999 is a violation and at
    // 35000 is not.
    if (job == Job::Calibration && end == End::NoAnswer &&
        run.nowMs() - since.atMs < Controller::CalibrationDeadlineMs)
        run.violated(
            QStringLiteral("a calibration is given up only at its deadline"),
            QStringLiteral("not before %1 ms").arg(since.atMs + Controller::CalibrationDeadlineMs),
            QStringLiteral("given up"));
}

void JobsChecker::noticed(SimulationRun &run, Controller::Notice kind)
{
    using Notice = Controller::Notice;
    const int link = run.windowLink();
    if (kind == Notice::Calibrated && !finalAcknowledgementCame(run, link, 0))
        run.violated(QStringLiteral("\"calibrated\" only after the board's final acknowledgement"),
                     QStringLiteral("no final acknowledgement on this connection"),
                     QStringLiteral("Calibrated"));
    if (kind == Notice::ReadUnanswered && started.contains(Controller::Job::Read) &&
        started.value(Controller::Job::Read).link == link &&
        reportCame(run, link, started.value(Controller::Job::Read).atMs))
        run.violated(QStringLiteral("\"no answer\" only when the board did not answer"),
                     QStringLiteral("the board answered a request of the read"),
                     QStringLiteral("ReadUnanswered"));
}

void JobsChecker::quiet(SimulationRun &run)
{
    if (!jobs)
        return;
    for (const QString &job : jobs->unended())
        run.violated(QStringLiteral("every job that started has ended"),
                     QStringLiteral("none running"), job);
    // unended() returns the gathered problems at every call, so they are dropped once reported.
    // The counts of running jobs stay, and a job still open is reported again at the next quiet.
    jobs->takeProblems();
}

void JobsChecker::healed(SimulationRun &run)
{
    if (!run.windowBoard())
        run.violated(QStringLiteral("once the boards behave, the window connects"),
                     QStringLiteral("connected"), QStringLiteral("not connected"));
    else if (lastReadEnd != Controller::JobEnd::Answered)
        run.violated(QStringLiteral("once the boards behave, the window's read is answered"),
                     QStringLiteral("Answered"),
                     lastReadEnd ? nameOf(*lastReadEnd) : QStringLiteral("no read ended"));
}

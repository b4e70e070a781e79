// SPDX-License-Identifier: GPL-3.0-or-later
#include "controllersteps.h"

using namespace Protocol;
using Kind = Failure::Kind;

Failure openTrafficLog(Context &context)
{
    if (context.trafficLogName.isEmpty() || context.trafficLog)
        return {};
    context.trafficLog = std::make_unique<TrafficLog>(context.trafficLogName);
    if (context.trafficLog->open())
        return {};
    const Failure failed(Kind::FileSystemError,
                         QStringLiteral("cannot write the traffic log %1: %2")
                             .arg(context.trafficLogName, context.trafficLog->errorString()));
    context.trafficLog.reset();
    return failed;
}

namespace {

Reading openAndRead(Context &context, const ReadFirst &how)
{
    Reading reading;
    if (const Failure failed = openTrafficLog(context)) {
        reading.exitCode = complain(exitCodeFor(failed, how.exits), failed.detail);
        return reading;
    }
    reading.session =
        std::make_unique<ControllerSession>(context.port, SessionPolicy::commandLine());
    reading.session->setTrafficLog(context.trafficLog.get());
    if (const Failure failed = reading.session->open()) {
        reading.exitCode = complain(exitCodeFor(failed, how.exits), failed.detail);
        return reading;
    }
    // Opening the port may restart the controller: nothing is sent until it answers.
    reading.session->startRead(context.deadline());
    const Failure failed = waitFor(*reading.session, context.backstop());
    if (!failed) {
        reading.reply = reading.session->lastReport();
        if (Profile::fromReport(*reading.reply))
            reading.keptInHistory = keepInHistory(context, reading.values(), how.origin);
    } else if (failed.kind == Kind::Corrupted)
        reading.exitCode = corruptedReport(*reading.session->lastReport(), how.exits);
    else
        reading.exitCode = complain(
            exitCodeFor(failed, how.exits),
            QStringLiteral("%1 within %2 s").arg(failed.detail).arg(context.timeoutSeconds));
    return reading;
}

} // namespace

Reading readController(Context &context, const ReadFirst &how)
{
    Reading reading = openAndRead(context, how);
    // When the report is not whole, it is dropped, as when nothing answered.
    if (how.kind == ReadFirst::WholeReport && reading.reply) {
        reading.exitCode = checkReportIsWhole(reading, how.exits);
        if (reading.exitCode != Success)
            reading.reply.reset();
    }
    return reading;
}

int checkReportIsWhole(const Reading &reading, ExitConvention exits)
{
    const Result<Profile> whole = Profile::fromReport(*reading.reply);
    if (whole)
        return Success;
    return complain(exitCodeFor(whole.failure().kind, exits),
                    QStringLiteral("the controller's report is not whole numbers in wire "
                                   "units: %1; nothing was written or sent")
                        .arg(whole.failure().detail));
}

bool keepInHistory(Context &context, const WireValues &values, HistoryEntry::Origin origin)
{
    return !context.history.keep(context.port, values, origin);
}

void keepWritten(Context &context, const std::optional<Reply> &report)
{
    if (report && Profile::fromReport(*report))
        keepInHistory(context, report->wireValues(), HistoryEntry::Origin::Written);
}

int sendAndVerify(ControllerSession &session, Context &context, const QByteArray &lines,
                  const WireValues &expected, const QStringList &changes)
{
    context.progress.changesSent(changes);
    session.startSetAndVerify(lines, expected, context.deadline());
    const Failure failed = waitFor(session, context.backstop());
    if (!failed) {
        keepInHistory(context, expected, HistoryEntry::Origin::CliRead);
        return Success;
    }
    if (!session.lastSeen())
        return complain(
            exitCodeFor(failed),
            QStringLiteral("%1 within %2 s").arg(failed.detail).arg(context.timeoutSeconds));
    return complain(exitCodeFor(failed),
                    QStringLiteral("the controller did not take: ") +
                        differences(*session.lastSeen(), expected).join(QStringLiteral(", ")));
}

int writeToFlash(ControllerSession &session, Context &context)
{
    context.progress.flashWriteSent();
    session.startWriteToFlash(context.deadline());
    const Failure failed = waitFor(session, context.backstop());
    if (!failed) {
        context.progress.flashWriteConfirmed();
        // The report that confirmed the write shows what the controller stored, whichever
        // command wrote: set, load, restore and write are Writes in the history alike.
        keepWritten(context, session.lastReport());
        return Success;
    }
    return flashWriteUnconfirmed(failed);
}

int flashWriteUnconfirmed(const Failure &failure)
{
    // Unconfirmed is a failure, however the wait ended.
    return complain(exitCodeFor(failure ? failure : Failure(Kind::NoAnswer)),
                    QStringLiteral("the write to flash was sent, but the controller did not "
                                   "answer afterwards (%1); it may not have stored it")
                        .arg(failure.detail));
}

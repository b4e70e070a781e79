// SPDX-License-Identifier: GPL-3.0-or-later
#include "controllerfinder.h"

#include "portdiagnosis.h"

#include <QDeadlineTimer>

#include <algorithm>

namespace {

// Two names for one device ("ttyUSB0" given, "/dev/ttyUSB0" listed) are tried once.
bool sameDevice(const PortDescription &a, const PortDescription &b)
{
    return a.isNamedBy(b.name) || (!b.systemLocation.isEmpty() && a.isNamedBy(b.systemLocation));
}

} // namespace

ControllerFinder::ControllerFinder(QObject *parent)
    : QObject(parent)
{
    nextStep.setSingleShot(true);
    nextStep.setInterval(0);
    connect(&nextStep, &QTimer::timeout, this, &ControllerFinder::probeNext);
    backstop.setSingleShot(true);
    connect(&backstop, &QTimer::timeout, this, &ControllerFinder::onBackstop);
}

ControllerFinder::~ControllerFinder()
{
    releaseSession();
}

std::optional<ControllerFinder::PortOutcome>
ControllerFinder::skipReason(const PortDescription &port, QString *detail)
{
    // A port the system lists without USB ids is built into the machine (ttyS*, COM1): often a
    // modem, a console or nothing at all, and never worth a reset.
    const bool enumerated = !port.given && !port.systemLocation.isEmpty();
    if (enumerated && !port.isUsbAdapter()) {
        *detail = tr("built-in serial port, not a USB adapter: not tried");
        return PortOutcome::BuiltIn;
    }
    if (!port.mayBeOpened()) {
        *detail = port.accessProblem;
        return PortOutcome::NoAccess;
    }
    // A port given by name may be kept open by the bridge or simulator behind it; whether
    // another program holds it shows when it will not open.
    if (enumerated) {
        if (const QList<PortDiagnosis::Holder> holders =
                PortDiagnosis::holdersOf(port.systemLocation);
            !holders.isEmpty()) {
            *detail = tr("in use by another program: %1; not tried")
                          .arg(PortDiagnosis::describeHolders(holders));
            return PortOutcome::Held;
        }
    }
    return std::nullopt;
}

void ControllerFinder::start(const QList<PortDescription> &candidates)
{
    cancel();
    skipped.clear();
    toTry.clear();
    answered.clear();
    cancelled = false;
    current = -1;
    for (const PortDescription &port : candidates) {
        const auto seen = [&port](const PortDescription &other) { return sameDevice(port, other); };
        if (std::any_of(toTry.cbegin(), toTry.cend(), seen) ||
            std::any_of(skipped.cbegin(), skipped.cend(),
                        [&seen](const Skipped &other) { return seen(other.port); }))
            continue;
        QString detail;
        if (const std::optional<PortOutcome> reason = skipReason(port, &detail))
            skipped.append({port, *reason, detail});
        else
            toTry.append(port);
    }
    running = true;
    nextStep.start();
}

void ControllerFinder::reportSkipped()
{
    for (const Skipped &skip : std::exchange(skipped, {}))
        emit portResult(skip.port.name, skip.outcome, skip.detail);
}

void ControllerFinder::probeNext()
{
    if (current < 0) {
        reportSkipped();
        if (!running)
            return;
    }
    if (++current >= toTry.size()) {
        finish();
        return;
    }
    const PortDescription &port = toTry.at(current);
    emit probing(port.name, current + 1, int(toTry.size()));
    if (!running)
        return;
    session = new ControllerSession(port.name, SessionPolicy::commandLine(), this);
    session->setTrafficLog(trafficLog);
    if (!session->open()) {
        const QString why = session->errorString();
        const QList<PortDiagnosis::Holder> holders =
            PortDiagnosis::holdersOf(PortDiagnosis::devicePath(port.name));
        endProbe(holders.isEmpty() ? PortOutcome::OpenFailed : PortOutcome::Held, why);
        return;
    }
    connect(session, &ControllerSession::finished, this, &ControllerFinder::onReadFinished);
    // A read that makes sure of a late answer may take its time-out twice; never longer.
    backstop.start(2 * portTimeoutMs + 1000);
    // Opening the port may restart the board: it is asked at once and every second until the
    // time-out, as a read does.
    session->startRead(QDeadlineTimer(portTimeoutMs));
}

void ControllerFinder::onReadFinished(ControllerSession::Outcome outcome)
{
    using Outcome = ControllerSession::Outcome;
    switch (outcome) {
    case Outcome::Done:
        answered.append(toTry.at(current));
        endProbe(PortOutcome::Answered, toTry.at(current).facts());
        break;
    case Outcome::Garbled:
        endProbe(PortOutcome::Garbled,
                 tr("answered with no readable report (another device, or another baud rate?)"));
        break;
    case Outcome::Corrupted:
        endProbe(PortOutcome::Corrupted, tr("answered with a damaged report"));
        break;
    case Outcome::DeviceLost:
        endProbe(PortOutcome::Vanished, tr("the device went away while it was tried"));
        break;
    case Outcome::Cancelled:
        break;
    default:
        endProbe(PortOutcome::Silent,
                 tr("no answer within %n s", nullptr, (portTimeoutMs + 999) / 1000));
        break;
    }
}

void ControllerFinder::onBackstop()
{
    endProbe(PortOutcome::Silent,
             tr("no answer within %n s", nullptr, (2 * portTimeoutMs + 999) / 1000));
}

void ControllerFinder::endProbe(PortOutcome outcome, const QString &detail)
{
    backstop.stop();
    releaseSession();
    emit portResult(toTry.at(current).name, outcome, detail);
    if (running)
        nextStep.start();
}

void ControllerFinder::releaseSession()
{
    if (!session)
        return;
    // This may run inside the session's own signal: it goes once that has returned.
    session->disconnect(this);
    session->close();
    session->deleteLater();
    session = nullptr;
}

void ControllerFinder::cancel()
{
    if (!running)
        return;
    nextStep.stop();
    backstop.stop();
    const bool probing = session != nullptr;
    releaseSession();
    cancelled = true;
    if (probing)
        emit portResult(toTry.at(current).name, PortOutcome::Cancelled, tr("stopped"));
    finish();
}

void ControllerFinder::finish()
{
    nextStep.stop();
    running = false;
    QStringList names;
    for (const PortDescription &port : answered)
        names.append(port.name);
    emit finished(names);
}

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

Failure ControllerFinder::skipReason(const PortDescription &port)
{
    // A port the system lists without USB ids is built into the machine (ttyS*, COM1): often a
    // modem, a console or nothing at all, and never worth a reset.
    const bool enumerated = !port.given && !port.systemLocation.isEmpty();
    if (enumerated && !port.isUsbAdapter()) {
        return {Failure::Kind::PortBuiltIn,
                tr("built-in serial port, not a USB adapter: not tried")};
    }
    if (!port.mayBeOpened())
        return {Failure::Kind::PortNotPermitted, port.accessProblem};
    // A port given by name may be kept open by the bridge or simulator behind it; whether
    // another program holds it shows when it will not open.
    if (enumerated) {
        if (const QList<PortDiagnosis::Holder> holders =
                PortDiagnosis::holdersOf(port.systemLocation);
            !holders.isEmpty()) {
            return {Failure::Kind::PortHeld, tr("in use by another program: %1; not tried")
                                                 .arg(PortDiagnosis::describeHolders(holders))};
        }
    }
    return {};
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
        if (Failure reason = skipReason(port))
            skipped.append({port, std::move(reason)});
        else
            toTry.append(port);
    }
    running = true;
    nextStep.start();
}

void ControllerFinder::reportSkipped()
{
    for (const Skipped &skip : std::exchange(skipped, {}))
        emit portResult(skip.port.name, skip.reason);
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
    if (const Failure failed = session->open()) {
        const QList<PortDiagnosis::Holder> holders =
            PortDiagnosis::holdersOf(PortDiagnosis::devicePath(port.name));
        endProbe({holders.isEmpty() ? Failure::Kind::PortUnavailable : Failure::Kind::PortHeld,
                  failed.detail});
        return;
    }
    connect(session, &ControllerSession::finished, this, &ControllerFinder::onReadFinished);
    // A read that makes sure of a late answer may take its time-out twice; never longer.
    backstop.start(2 * portTimeoutMs + 1000);
    // Opening the port may restart the board: it is asked at once and every second until the
    // time-out, as a read does.
    session->startRead(QDeadlineTimer(portTimeoutMs));
}

void ControllerFinder::onReadFinished(const Failure &failure)
{
    using Kind = Failure::Kind;
    switch (failure.kind) {
    case Kind::None:
        answered.append(toTry.at(current));
        endProbe({Kind::None, toTry.at(current).facts()});
        break;
    case Kind::Garbled:
        endProbe({Kind::Garbled, tr("answered with no readable report (another device, or "
                                    "another baud rate?)")});
        break;
    case Kind::Corrupted:
        endProbe({Kind::Corrupted, tr("answered with a damaged report")});
        break;
    case Kind::DeviceLost:
        endProbe({Kind::DeviceLost, tr("the device went away while it was tried")});
        break;
    case Kind::Cancelled:
        break;
    default:
        endProbe(
            {Kind::NoAnswer, tr("no answer within %n s", nullptr, (portTimeoutMs + 999) / 1000)});
        break;
    }
}

void ControllerFinder::onBackstop()
{
    endProbe({Failure::Kind::NoAnswer,
              tr("no answer within %n s", nullptr, (2 * portTimeoutMs + 999) / 1000)});
}

void ControllerFinder::endProbe(const Failure &result)
{
    backstop.stop();
    releaseSession();
    emit portResult(toTry.at(current).name, result);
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
        emit portResult(toTry.at(current).name, {Failure::Kind::Cancelled, tr("stopped")});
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

// SPDX-License-Identifier: GPL-3.0-or-later
#include "controller.h"

#include "historystore.h"
#include "profileuse.h"
#include "sessionclock.h"
#include "sessiontimer.h"

#include <algorithm>
#include <utility>

using namespace Protocol;

Controller::Controller(const SessionPolicy &sessionPolicy, QObject *parent)
    : QObject(parent)
    , policy(sessionPolicy)
    , historyKeeper(new HistoryKeeper(this))
    , editHistory(new EditHistory(this))
{
    connect(editHistory, &EditHistory::changed, this, &Controller::editsChanged);
    connect(historyKeeper, &HistoryKeeper::unavailable, this,
            [this](const QString &reason) { emit notice(Notice::HistoryUnavailable, reason); });
}

Controller::~Controller()
{
    // Closing hands the controller the bytes already written, such as a last edit.
    delete link;
}

void Controller::setHistory(HistoryStore *store)
{
    historyKeeper->setStore(store);
}

HistoryStore &Controller::history()
{
    // Made on first use: reading or writing the history costs start-up nothing.
    return historyKeeper->store();
}

bool Controller::isCurrent(int number) const
{
    return isConnected() && (number == CurrentConnection || number == connectionNumber);
}

QString Controller::portName() const
{
    return link ? link->portName() : QString();
}

Controller::PortMemory &Controller::memory()
{
    return memories[device];
}

const Controller::PortMemory &Controller::memory() const
{
    static const PortMemory unknown;
    const auto found = memories.constFind(device);
    return found == memories.constEnd() ? unknown : *found;
}

const FlashState &Controller::flash() const
{
    return memory().flash;
}

QList<Profiles::ValueChange> Controller::notInFlash() const
{
    return flash().notInFlash(held);
}

// --- Phase and jobs --------------------------------------------------------------------------

bool Controller::isRunning(Job job) const
{
    switch (job) {
    case Job::Read:
        return reading.has_value();
    case Job::Apply:
        return applying.has_value();
    case Job::Save:
        return saving.has_value();
    case Job::Calibration:
        return calibrating.has_value();
    }
    return false;
}

Controller::State Controller::state() const
{
    if (currentPhase == Phase::Disconnected)
        return State::Disconnected;
    if (calibrating)
        return State::Calibrating;
    if (saving)
        return State::Saving;
    if (applying)
        return State::Applying;
    switch (currentPhase) {
    case Phase::Connecting:
        return State::Connecting;
    case Phase::NoAnswer:
        return State::NoAnswer;
    case Phase::Garbled:
        return State::Garbled;
    case Phase::Disconnected:
    case Phase::Ready:
        break;
    }
    return reading ? State::Reading : State::Ready;
}

bool Controller::isReadPending() const
{
    // Before any port, a read asked for waits for one.
    if (!link)
        return reading.has_value();
    return link->isAwaitingReport();
}

int Controller::answersAhead() const
{
    if (!link || !isConnected())
        return 0;
    std::optional<quint64> from;
    for (const std::optional<quint64> job :
         {reading ? std::optional(reading->from) : std::nullopt,
          applying ? std::optional(applying->from) : std::nullopt,
          saving ? std::optional(saving->from) : std::nullopt})
        if (job && (!from || *job < *from))
            from = job;
    return from ? link->answersAheadOf(*from) : 0;
}

void Controller::setPhase(Phase next)
{
    currentPhase = next;
    showState();
}

void Controller::showState()
{
    const State next = state();
    if (shown == next)
        return;
    shown = next;
    emit stateChanged(shown);
}

void Controller::startJob(Job job)
{
    emit jobStarted(job);
    showState();
}

void Controller::endJob(Job job, JobEnd end)
{
    switch (job) {
    case Job::Read:
        if (!std::exchange(reading, std::nullopt))
            return;
        break;
    case Job::Apply: {
        const std::optional<PendingApply> apply = std::exchange(applying, std::nullopt);
        if (!apply)
            return;
        if (end == JobEnd::NoAnswer)
            emit applyUnanswered(apply->sent);
        else if (end != JobEnd::Answered)
            emit applyInterrupted(apply->sent);
        break;
    }
    case Job::Save: {
        const std::optional<PendingSave> save = std::exchange(saving, std::nullopt);
        if (!save)
            return;
        if (end == JobEnd::NoAnswer)
            refuseSave(save->fileName, tr("the controller did not answer with its values"));
        else if (end != JobEnd::Answered)
            refuseSave(save->fileName, tr("the connection ended before the controller answered"));
        break;
    }
    case Job::Calibration:
        if (!std::exchange(calibrating, std::nullopt))
            return;
        if (calibrationTimer)
            calibrationTimer->stop();
        if (end == JobEnd::NoAnswer)
            emit notice(Notice::CalibrationUnfinished);
        break;
    }
    emit jobEnded(job, end);
    showState();
}

void Controller::endReadJobs(JobEnd end)
{
    endJob(Job::Save, end);
    endJob(Job::Apply, end);
    endJob(Job::Read, end);
}

void Controller::endEveryJob(JobEnd end)
{
    endReadJobs(end);
    endJob(Job::Calibration, end);
}

// --- Connect and Disconnect ------------------------------------------------------------------

Failure Controller::connectPort(const QString &name)
{
    if (isConnected())
        return Failure::Kind::PortUnavailable;
    delete std::exchange(link, nullptr);
    const QString identity = environment->deviceIdentity(name);
    // Bytes from before this connection (a board's boot messages, answers meant for another
    // program) are no answer to this one's requests: opening drops them; answers an earlier
    // connection to the device is still owed are drained.
    auto *session = new ControllerSession(name, policy, this, *environment);
    session->inherit(memories.value(identity).owed);
    if (Failure failed = session->open()) {
        delete session;
        return failed;
    }
    // A read asked for before any port gave way to this connection.
    endJob(Job::Read, JobEnd::Interrupted);
    link = session;
    device = identity;
    link->setTrafficLog(trafficLog);
    connect(link, &ControllerSession::readBackDue, this, &Controller::readBackDue);
    connect(link, &ControllerSession::repliesArrived, this, &Controller::repliesArrived);
    connect(link, &ControllerSession::finished, this, &Controller::onReadFinished);
    connect(link, &ControllerSession::deviceLost, this, &Controller::onDeviceLost);
    delete calibrationTimer;
    calibrationTimer = environment->clock().createTimer(this);
    connect(calibrationTimer, &SessionTimer::timeout, this, &Controller::onCalibrationDeadline);
    ++connectionNumber;
    lastSentAt.fill(0);
    PortMemory &port = memory();
    port.owed = {};
    if (port.flash.flashValues() && port.lastHeld) {
        port.knownFlash = port.flash;
        port.knownHeld = port.lastHeld;
    }
    port.flash.startConnection();
    editHistory->clear();
    setPhase(Phase::Connecting);
    emit flashChanged();
    return {};
}

void Controller::disconnectPort()
{
    if (!isConnected())
        return;
    link->close();
    endConnection(JobEnd::Interrupted);
}

void Controller::onDeviceLost()
{
    if (!isConnected())
        return;
    // The link has already let go of the device; the rest is as after Disconnect, but a device
    // that went away (and lost its power, often) answers none of the requests of before.
    endConnection(JobEnd::DeviceLost);
    memory().owed = {};
    emit notice(Notice::DeviceLost);
}

void Controller::endConnection(JobEnd end)
{
    // Requests still owed stay owed: the next connection to the device drains them.
    memory().owed = link->handover();
    editHistory->clear();
    setPhase(Phase::Disconnected);
    endEveryJob(end);
}

// --- Values ----------------------------------------------------------------------------------

bool Controller::send(const Parameter &parameter, qint32 wire)
{
    const int position = parameter.reportPosition;
    if (!link->sendValue(parameter, wire))
        return false;
    lastSentAt[position] = link->linesSent();
    if (!hasValues() && !memory().sentUnreported.contains(position))
        memory().sentUnreported.append(position);
    held[position] = wire;
    if (hasValues())
        memory().lastHeld = held;
    return true;
}

void Controller::setValue(int position, qint32 wire)
{
    if (!isConnected())
        return;
    const qint32 before = held[position];
    // Before the first report, what the value replaced is not known.
    if (send(parameterTable()[position], wire) && hasValues())
        editHistory->recordEdit(position, before, wire);
    emit flashChanged();
}

QList<int> Controller::sendChanges(const QList<Profiles::ValueChange> &changes)
{
    QList<int> sent;
    for (const Profiles::ValueChange &change : changes) {
        if (!send(parameterTable()[change.position], change.to))
            break;
        sent.append(change.position);
    }
    return sent;
}

void Controller::recordStep(EditHistory::Kind kind, const WireValues &before,
                            const QList<int> &sent)
{
    QList<Profiles::ValueChange> changes;
    for (const int position : sent)
        changes.append({position, before[position], held[position]});
    editHistory->recordStep(kind, changes);
}

void Controller::undo()
{
    if (!isConnected() || !hasValues())
        return;
    emit valuesSent(sendChanges(editHistory->undo()));
    emit flashChanged();
}

void Controller::redo()
{
    if (!isConnected() || !hasValues())
        return;
    emit valuesSent(sendChanges(editHistory->redo()));
    emit flashChanged();
}

void Controller::apply(const QList<Profiles::ValueChange> &changes, int number)
{
    if (!isCurrent(number) || !hasValues())
        return;
    // An apply asked again takes the place of the one waiting.
    endJob(Job::Apply, JobEnd::Interrupted);
    // The counterpart of the backup a load keeps: what the controller held before.
    keepInHistory(held, HistoryEntry::Origin::BeforeApply);
    const WireValues before = held;
    // What the controller took shows in the report that answers the next request.
    applying = PendingApply{link->nextRequestNumber(), sendChanges(changes), 0};
    applying->sentUpTo = link->linesSent();
    const QList<int> sent = applying->sent;
    recordStep(EditHistory::Kind::Apply, before, sent);
    startJob(Job::Apply);
    emit valuesSent(sent);
    emit flashChanged();
    if (sent.size() < changes.size()) {
        endJob(Job::Apply, JobEnd::Interrupted);
        return;
    }
    startRead();
}

QList<int> Controller::revertToFlash()
{
    QList<int> sent;
    QList<int> unsent;
    if (!isConnected() || !hasValues())
        return unsent;
    const WireValues before = held;
    // Flash's values go back as they are, also those no box can show.
    // A value whose flash is not known has nothing to go back to.
    for (const Profiles::ValueChange &change : notInFlash())
        if (flash().isKnown(change.position))
            (send(parameterTable()[change.position], change.from) ? sent : unsent)
                .append(change.position);
    recordStep(EditHistory::Kind::Revert, before, sent);
    emit valuesSent(sent);
    emit flashChanged();
    return unsent;
}

// --- Read, Write, Calibrate ------------------------------------------------------------------

void Controller::read()
{
    if (!link) {
        // Nothing goes out without a port, but the read is asked for all the same.
        if (!reading) {
            reading = PendingRead{0};
            startJob(Job::Read);
        }
        return;
    }
    if (!isConnected())
        return;
    if (currentPhase == Phase::NoAnswer || currentPhase == Phase::Garbled)
        setPhase(Phase::Connecting);
    // A read asked again while one waits is the same job: any later report ends it.
    if (!reading) {
        reading = PendingRead{link->nextRequestNumber()};
        startJob(Job::Read);
    }
    startRead();
}

void Controller::startRead()
{
    link->startRead();
}

void Controller::writeToFlash(int number)
{
    if (!isCurrent(number) || !hasValues())
        return;
    // The controller acknowledges no write: bytes that reached the port are all it can say.
    if (!link->sendWriteToFlash()) {
        emit notice(Notice::WriteRefused);
        return;
    }
    memory().flash.written(held);
    memory().lastHeld = held;
    keepInHistory(held, HistoryEntry::Origin::Written);
    emit notice(Notice::Written);
    emit flashChanged();
}

void Controller::calibrate()
{
    if (!isConnected())
        return;
    link->sendCalibrationStart();
    // Pressed again: the controller measures once more, and ends with one more final
    // acknowledgement.
    ++memory().calibrationsLeft;
    calibrationTimer->start(CalibrationDeadlineMs);
    if (calibrating)
        return;
    calibrating = PendingCalibration{};
    startJob(Job::Calibration);
}

void Controller::takeCalibrationStep()
{
    // A step of a calibration with no final acknowledgement yet (after the deadline, or one an
    // earlier connection started) is answered: the controller measures at this one's word.
    if (!calibrating && policy.answerEveryAcknowledgement && memory().calibrationsLeft > 0) {
        calibrating = PendingCalibration{};
        startJob(Job::Calibration);
    }
    if (calibrating)
        calibrationTimer->start(CalibrationDeadlineMs);
    emit notice(Notice::CalibrationStep);
}

void Controller::takeCalibrationEnd()
{
    int &left = memory().calibrationsLeft;
    left = std::max(0, left - 1);
    if (calibrating && left > 0) {
        calibrationTimer->start(CalibrationDeadlineMs);
        return;
    }
    endJob(Job::Calibration, JobEnd::Answered);
    emit notice(Notice::Calibrated);
}

void Controller::onCalibrationDeadline()
{
    endJob(Job::Calibration, JobEnd::NoAnswer);
}

void Controller::onReadFinished(const Failure &failure)
{
    using Kind = Failure::Kind;
    // A report ends a read in handleReplies(); a cancelled read gave way to another; a lost
    // device ends the connection in onDeviceLost().
    if (!failure || failure.kind == Kind::Cancelled || failure.kind == Kind::DeviceLost ||
        !isConnected())
        return;
    const bool toldByRead = reading.has_value() && !applying && !saving;
    if (currentPhase != Phase::Ready)
        currentPhase = failure.kind == Kind::Garbled ? Phase::Garbled : Phase::NoAnswer;
    else if (toldByRead)
        emit notice(Notice::ReadUnanswered);
    endReadJobs(JobEnd::NoAnswer);
    showState();
}

void Controller::handleReplies()
{
    if (!link || !isConnected())
        return;
    for (const ControllerSession::Arrival &arrival : link->takeArrivals()) {
        const Reply &reply = arrival.reply;
        switch (reply.kind) {
        case ReplyKind::VmcAck:
            takeCalibrationEnd();
            break;
        case ReplyKind::VmgcAck:
        case ReplyKind::VmacAck:
            // The session has sent the next step of the calibration.
            takeCalibrationStep();
            break;
        case ReplyKind::ParameterReport:
            // A report nobody asked for is no answer (the session's policy says one per
            // request); a garbled one answers too: the session asks again.
            if (arrival.answered && reply.isValidReport())
                takeReport(reply, *arrival.answered);
            break;
        case ReplyKind::Unrecognised:
            break;
        }
        if (!isConnected())
            return;
    }
}

void Controller::takeReport(const Reply &report, const RequestLedger::Request &answered)
{
    const WireValues reported = report.wireValues();
    QList<int> kept;
    WireValues values = reported;
    for (int position = 0; position < ParameterCount; ++position) {
        if (lastSentAt[position] > answered.sendsBefore) {
            values[position] = held[position];
            kept.append(position);
        }
    }
    // A value sent before the connection's first report and not in it may have been dropped (a
    // board restarting on open ignores what it gets; nothing here tells whether the report is
    // older than the value): it goes again, which changes nothing on a board that took it, and
    // stays held until a report shows it.
    QList<int> dropped;
    if (!hasValues()) {
        for (const int position : std::as_const(memory().sentUnreported)) {
            if (reported[position] != held[position])
                dropped.append(position);
        }
    }
    for (const int position : std::as_const(dropped)) {
        values[position] = held[position];
        if (!kept.contains(position))
            kept.append(position);
    }
    PortMemory &port = memory();
    if (!hasValues())
        learnFlash(reported);
    else
        // Values the controller was not taken to hold: the steps recorded are not its.
        editHistory->readBack(held, values);
    valuesFrom = connectionNumber;
    held = values;
    port.lastHeld = held;
    for (const int position : std::as_const(dropped))
        send(parameterTable()[position], held[position]);
    keepInHistory(reported, HistoryEntry::Origin::ReadBack);
    currentPhase = Phase::Ready;
    if (reading && answered.number >= reading->from)
        endJob(Job::Read, JobEnd::Answered);
    showState();
    emit valuesRead(held, kept);
    emit notice(Notice::ValuesRead);
    emit flashChanged();
    endAnsweredJobs(report, answered, !kept.isEmpty());
    // The report answered a request older than the apply or save: ask again.
    if ((applying || saving || reading) && !link->isBusy())
        startRead();
}

void Controller::learnFlash(const WireValues &reported)
{
    // A value sent before the first report may be in it (a request lost to garbling makes the
    // report younger than it looks; an earlier connection may have sent it), and then what
    // flash holds for it is not known.
    PortMemory &port = memory();
    const QList<int> sentBefore = std::exchange(port.sentUnreported, {});
    // The controller as it was last seen, but for what was sent since: what it knew holds.
    bool asLastSeen = port.knownFlash && port.knownHeld;
    for (int position = 0; asLastSeen && position < ParameterCount; ++position)
        asLastSeen =
            sentBefore.contains(position) || reported[position] == (*port.knownHeld)[position];
    if (asLastSeen)
        port.flash = *port.knownFlash;
    else
        port.flash.readBack(reported, sentBefore);
    port.knownFlash.reset();
    port.knownHeld.reset();
}

void Controller::endAnsweredJobs(const Reply &report, const RequestLedger::Request &answered,
                                 bool merged)
{
    if (applying && answered.number >= applying->from) {
        QList<int> changedSince;
        for (const int position : applying->sent) {
            if (lastSentAt[position] > applying->sentUpTo)
                changedSince.append(position);
        }
        endJob(Job::Apply, JobEnd::Answered);
        emit applyFinished(held, changedSince);
    }
    // A report older than a value sent since may not show what the controller made of it (one
    // that was booting drops it): the file waits for a report that shows everything sent.
    if (saving && answered.number >= saving->from && !merged) {
        const QString fileName = saving->fileName;
        endJob(Job::Save, JobEnd::Answered);
        finishSave(fileName, report);
    }
}

// --- Files and history -----------------------------------------------------------------------

void Controller::saveFreshReport(const QString &fileName)
{
    if (!isConnected()) {
        refuseSave(fileName, tr("not connected"));
        return;
    }
    // A save asked again takes the place of the one waiting.
    if (saving) {
        saving->fileName = fileName;
        saving->from = link->nextRequestNumber();
    } else {
        // The boxes may hold a value the controller never took: the file gets what it reports.
        saving = PendingSave{link->nextRequestNumber(), fileName};
        startJob(Job::Save);
    }
    startRead();
}

void Controller::finishSave(const QString &fileName, const Reply &report)
{
    const Failure failed = ProfileUse::saveReport(fileName, report);
    if (failed) {
        refuseSave(fileName, failed.detail);
        return;
    }
    emit notice(Notice::Saved, fileName);
}

void Controller::refuseSave(const QString &fileName, const QString &reason)
{
    emit notice(Notice::SaveRefused, ProfileUse::notSavedText(fileName, reason));
}

void Controller::keepInHistory(const WireValues &values, HistoryEntry::Origin origin)
{
    historyKeeper->keepInBackground(portName(), values, origin);
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "controller.h"

#include "commandlines.h"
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
    // Before whoever the owner wires to it: its read is the connection's first.
    connect(this, &Controller::readBackDue, this, [this] { readBackCame = true; });
    connect(historyKeeper, &HistoryKeeper::unavailable, this,
            [this](const QString &reason) { emit notice(Notice::HistoryUnavailable, reason); });
}

Controller::~Controller()
{
    // Closing hands the controller the bytes already written, such as a last edit.
    delete conversation;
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
    return conversation ? conversation->portName() : QString();
}

DeviceMemory &Controller::memory()
{
    return memories[device];
}

const DeviceMemory &Controller::memory() const
{
    static const DeviceMemory unknown;
    const auto found = memories.constFind(device);
    return found == memories.constEnd() ? unknown : *found;
}

void Controller::noteMemory()
{
    if (conversation)
        conversation->keepRecord(memory().record());
}

const FlashState &Controller::flash() const
{
    return memory().flash();
}

QList<Profiles::ValueChange> Controller::notInFlash() const
{
    return flash().notInFlash(held.values());
}

// --- Phase and jobs --------------------------------------------------------------------------

bool Controller::isRunning(Job job) const
{
    switch (job) {
    case Job::Read:
        return jobs.isReading();
    case Job::Apply:
        return jobs.isApplying();
    case Job::Save:
        return jobs.isSaving();
    case Job::Calibration:
        return jobs.isCalibrating();
    case Job::Write:
        return jobs.isWriting();
    }
    return false;
}

Controller::State Controller::state() const
{
    const Phase currentPhase = phase();
    if (currentPhase == Phase::Disconnected)
        return State::Disconnected;
    if (jobs.isCalibrating())
        return State::Calibrating;
    if (jobs.isSaving())
        return State::Saving;
    if (jobs.isApplying())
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
    return jobs.isReading() ? State::Reading : State::Ready;
}

bool Controller::isReadPending() const
{
    // Before any port, a read asked for waits for one.
    if (!conversation)
        return jobs.isReading();
    return conversation->isAwaitingReport();
}

int Controller::answersAhead() const
{
    if (!conversation || !isConnected())
        return 0;
    const std::optional<quint64> from = jobs.oldestWaitingFrom();
    return from ? conversation->answersAheadOf(*from) : 0;
}

void Controller::movePhase(ConnectionPhase::Event event)
{
    connectionPhase.take(event);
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
        if (!jobs.endRead())
            return;
        break;
    case Job::Apply: {
        const std::optional<PendingJobs::Apply> apply = jobs.endApply();
        if (!apply)
            return;
        if (end == JobEnd::NoAnswer)
            emit applyUnanswered(apply->sent);
        else if (end == JobEnd::Interrupted || end == JobEnd::DeviceLost)
            emit applyInterrupted(apply->sent);
        break;
    }
    case Job::Save: {
        const QList<PendingJobs::Save> saves = jobs.endSaves();
        if (saves.isEmpty())
            return;
        for (const PendingJobs::Save &save : saves) {
            if (end == JobEnd::NoAnswer)
                refuseSave(save.fileName, tr("the controller did not answer with its values"));
            else if (end != JobEnd::Answered)
                refuseSave(save.fileName,
                           tr("the connection ended before the controller answered"));
        }
        break;
    }
    case Job::Write: {
        const std::optional<PendingJobs::Write> write = jobs.endWrite();
        if (!write)
            return;
        memory().writeEnded();
        if (end != JobEnd::Answered)
            // The board may have stored it before it went silent or the connection ended.
            memory().flash().maybeWritten(write->held);
        noteMemory();
        if (end != JobEnd::Answered) {
            emit notice(Notice::WriteUnconfirmed);
            emit flashChanged();
        }
        break;
    }
    case Job::Calibration:
        if (!jobs.endCalibration())
            return;
        if (calibrationTimer)
            calibrationTimer->stop();
        if (end == JobEnd::NoAnswer)
            emit notice(Notice::CalibrationUnfinished);
        break;
    }
    tellJobEnded(job, end);
}

void Controller::tellJobEnded(Job job, JobEnd end)
{
    emit jobEnded(job, end);
    showState();
    if (job == Job::Save)
        tellExitWait(exitWait.saveEnded(end == JobEnd::Answered));
}

void Controller::tellExitWait(ExitWait::Outcome outcome)
{
    if (outcome != ExitWait::Outcome::NotWaiting)
        emit exitWaitEnded(outcome == ExitWait::Outcome::Exit);
}

void Controller::endReadJobs(JobEnd end)
{
    endJob(Job::Write, end);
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
    delete std::exchange(conversation, nullptr);
    const QString identity = environment->deviceIdentity(name);
    // Bytes from before this connection (a board's boot messages, answers meant for another
    // program) are no answer to this one's requests: opening drops them; answers an earlier
    // connection to the device is still owed are drained.
    auto *session = new ControllerSession(name, policy, this, *environment);
    session->inherit(memories.value(identity).owed());
    if (Failure failed = session->open()) {
        delete session;
        return failed;
    }
    // A read asked for before any port gave way to this connection.
    endJob(Job::Read, JobEnd::Interrupted);
    conversation = session;
    device = identity;
    conversation->setTrafficLog(trafficLog);
    connect(conversation, &ControllerSession::readBackDue, this, &Controller::readBackDue);
    connect(conversation, &ControllerSession::repliesArrived, this, &Controller::repliesArrived);
    connect(conversation, &ControllerSession::finished, this, &Controller::onReadFinished);
    connect(conversation, &ControllerSession::deviceLost, this, &Controller::onDeviceLost);
    delete calibrationTimer;
    calibrationTimer = environment->clock().createTimer(this);
    connect(calibrationTimer, &SessionTimer::timeout, this, &Controller::onCalibrationDeadline);
    ++connectionNumber;
    readBackCame = false;
    held.startConnection();
    notConfirmed.clear();
    memory().connectionStarted(conversation->notedRecord());
    noteMemory();
    editHistory->clear();
    movePhase(ConnectionPhase::Event::Opened);
    emit flashChanged();
    return {};
}

void Controller::disconnectPort()
{
    if (!isConnected())
        return;
    conversation->close();
    endConnection(JobEnd::Interrupted);
}

void Controller::onDeviceLost()
{
    if (!isConnected())
        return;
    // The session has already let go of the device; the rest is as after Disconnect, but a device
    // that went away (and lost its power, often) answers none of the requests of before.
    endConnection(JobEnd::DeviceLost);
    memory().owed() = {};
    emit notice(Notice::DeviceLost);
}

void Controller::endConnection(JobEnd end)
{
    // Requests still owed stay owed: the next connection to the device drains them.
    memory().owed() = conversation->handover();
    editHistory->clear();
    movePhase(ConnectionPhase::Event::Closed);
    endEveryJob(end);
}

// --- Values ----------------------------------------------------------------------------------

bool Controller::send(const Parameter &parameter, qint32 wire)
{
    if (!conversation->sendValue(parameter, wire))
        return false;
    takeSent(parameter.reportPosition, wire);
    return true;
}

void Controller::takeSent(int position, qint32 wire)
{
    held.sent(position, wire, conversation->linesSent());
    memory().sent(position, held.values(), hasValues());
    noteMemory();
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

bool Controller::setValues(const QList<Profiles::ValueChange> &changes)
{
    if (!isConnected())
        return false;
    QByteArray lines;
    for (const Profiles::ValueChange &change : changes)
        lines += setParameterLine(parameterTable()[change.position], change.to);
    if (!conversation->send(lines))
        return false;
    for (const Profiles::ValueChange &change : changes) {
        const qint32 before = held[change.position];
        takeSent(change.position, change.to);
        if (hasValues())
            editHistory->recordEdit(change.position, before, change.to);
    }
    emit flashChanged();
    return true;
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
    endJob(Job::Apply, JobEnd::Replaced);
    // The counterpart of the backup a load keeps: what the controller held before.
    keepInHistory(held.values(), HistoryEntry::Origin::BeforeApply);
    const WireValues before = held.values();
    // What the controller took shows in the report that answers the next request.
    const quint64 from = conversation->nextRequestNumber();
    const QList<int> sent = sendChanges(changes);
    jobs.startApply(PendingJobs::Apply{from, sent, conversation->linesSent()});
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
    const WireValues before = held.values();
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

Failure Controller::read()
{
    if (!conversation) {
        // Nothing goes out without a port, but the read is asked for all the same.
        if (jobs.startRead(0))
            startJob(Job::Read);
        return {};
    }
    if (!isConnected())
        return notConnected();
    // The connection's first read is under way: asking again would only pile up requests. Before
    // its time, the controller may still be starting (opening restarts many boards).
    if (phase() == Phase::Connecting && jobs.isReading())
        return {Failure::Kind::NotReady, tr("the first read of the connection is under way")};
    if (phase() == Phase::Connecting && policy.readBackDelayMs >= 0 && !readBackCame)
        return {Failure::Kind::NotReady, tr("the first read of the connection is not due yet")};
    movePhase(ConnectionPhase::Event::ReadAsked);
    // A read asked again while one waits is the same job: any later report ends it.
    if (jobs.startRead(conversation->nextRequestNumber()))
        startJob(Job::Read);
    startRead();
    return {};
}

Failure Controller::notConnected() const
{
    return {Failure::Kind::NotReady, tr("not connected")};
}

Failure Controller::valuesNotRead() const
{
    return {Failure::Kind::NotReady, tr("the controller's values have not been read yet")};
}

void Controller::startRead()
{
    conversation->startRead(readDeadline);
}

Failure Controller::writeToFlash(int number)
{
    if (!isCurrent(number))
        return notConnected();
    if (!hasValues())
        return valuesNotRead();
    if (!conversation->sendWriteToFlash()) {
        emit notice(Notice::WriteRefused);
        return {Failure::Kind::PortUnavailable, tr("the port refused the bytes")};
    }
    // The controller acknowledges no write, and may have dropped a value sent before it: what
    // flash got is what it reports to a request sent after the write (it handles lines in
    // order).
    if (jobs.startWrite(
            {conversation->nextRequestNumber(), conversation->linesSent(), held.values()}))
        startJob(Job::Write);
    memory().writeSent(held.values());
    noteMemory();
    startRead();
    return {};
}

void Controller::confirmWrite(const WireValues &reported)
{
    // A value sent after the write may be in the report in place of what flash got.
    const QList<int> notKnown = held.sentAfter(jobs.write()->sentUpTo);
    memory().flash().written(reported, notKnown);
    // Before the report's own entry, which then is the same and no change. An entry with a
    // value the board may not have stored is none at all.
    if (notKnown.isEmpty())
        keepInHistory(reported, HistoryEntry::Origin::Written);
}

Failure Controller::calibrate()
{
    if (!isConnected())
        return notConnected();
    if (phase() == Phase::Connecting)
        return {Failure::Kind::NotReady, tr("the controller has not answered yet")};
    conversation->sendCalibrationStart();
    memory().calibrations().started(jobs.isCalibrating());
    calibrationTimer->start(calibrationDeadlineMs);
    if (jobs.startCalibration())
        startJob(Job::Calibration);
    return {};
}

void Controller::takeCalibrationStep()
{
    // A step of a calibration with no final acknowledgement yet (after the deadline, or one an
    // earlier connection started) is answered: the controller measures at this one's word.
    if (!jobs.isCalibrating() && policy.answerEveryAcknowledgement &&
        memory().calibrations().isOwed() && jobs.startCalibration())
        startJob(Job::Calibration);
    if (jobs.isCalibrating())
        calibrationTimer->start(calibrationDeadlineMs);
    emit notice(Notice::CalibrationStep);
}

void Controller::takeCalibrationEnd()
{
    if (!memory().calibrations().finished() && jobs.isCalibrating()) {
        calibrationTimer->start(calibrationDeadlineMs);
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
    const bool toldByRead = jobs.isReading() && !jobs.isApplying() && !jobs.isSaving();
    if (phase() == Phase::Ready && toldByRead)
        emit notice(Notice::ReadUnanswered);
    connectionPhase.take(failure.kind == Kind::Garbled ? ConnectionPhase::Event::ReadGarbled
                                                       : ConnectionPhase::Event::ReadUnanswered);
    endReadJobs(JobEnd::NoAnswer);
    showState();
}

void Controller::handleReplies()
{
    if (!conversation || !isConnected())
        return;
    for (const ControllerSession::Arrival &arrival : conversation->takeArrivals()) {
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
    HeldValues::Merge merge = held.merged(reported, answered.sendsBefore);
    // A value sent before the connection's first report and not in it may have been dropped (a
    // board restarting on open ignores what it gets; nothing here tells whether the report is
    // older than the value): it goes again, which changes nothing on a board that took it, and
    // stays held until a report shows it.
    QList<int> dropped;
    if (!hasValues()) {
        for (const int position : std::as_const(memory().sentUnreported())) {
            if (reported[position] != held[position])
                dropped.append(position);
        }
    }
    for (const int position : std::as_const(dropped)) {
        merge.values[position] = held[position];
        if (!merge.kept.contains(position))
            merge.kept.append(position);
    }
    const QList<int> &kept = merge.kept;
    const bool confirmsWrite = jobs.answersWrite(answered.number);
    if (confirmsWrite)
        confirmWrite(reported);
    if (!hasValues())
        memory().firstReport(reported);
    else
        // Values the controller was not taken to hold: the steps recorded are not its.
        editHistory->readBack(held.values(), merge.values);
    valuesFrom = connectionNumber;
    held.take(merge.values);
    for (const int position : std::as_const(dropped))
        if (!notConfirmed.contains(position))
            notConfirmed.append(position);
    notConfirmed.removeIf([&](int position) { return reported[position] == held[position]; });
    memory().took(held.values());
    noteMemory();
    for (const int position : std::as_const(dropped))
        send(parameterTable()[position], held[position]);
    keepInHistory(reported, HistoryEntry::Origin::ReadBack);
    connectionPhase.take(ConnectionPhase::Event::ReportTaken);
    if (jobs.answersRead(answered.number))
        endJob(Job::Read, JobEnd::Answered);
    showState();
    emit valuesRead(held.values(), kept);
    emit notice(Notice::ValuesRead);
    emit flashChanged();
    if (confirmsWrite) {
        endJob(Job::Write, JobEnd::Answered);
        emit notice(Notice::Written);
    }
    endAnsweredJobs(report, answered, !kept.isEmpty());
    // The report answered a request older than a job's: ask again.
    if (jobs.awaitsReport() && !conversation->isBusy())
        startRead();
}

void Controller::endAnsweredJobs(const Reply &report, const RequestLedger::Request &answered,
                                 bool merged)
{
    if (jobs.answersApply(answered.number)) {
        const QList<int> sentSince = held.sentAfter(jobs.apply()->sentUpTo);
        QList<int> changedSince;
        for (const int position : std::as_const(jobs.apply()->sent)) {
            if (sentSince.contains(position))
                changedSince.append(position);
        }
        endJob(Job::Apply, JobEnd::Answered);
        emit applyFinished(held.values(), changedSince);
    }
    // A report older than a value sent since may not show what the controller made of it (one
    // that was booting drops it): the file waits for a report that shows everything sent.
    if (!merged)
        finishSaves(report, answered.number);
}

void Controller::finishSaves(const Reply &report, quint64 answered)
{
    const QList<PendingJobs::Save> done = jobs.takeAnsweredSaves(answered);
    if (done.isEmpty())
        return;
    // Each file is told before the job's end: whoever waits for the end knows them all.
    for (const PendingJobs::Save &save : done)
        finishSave(save.fileName, report);
    if (!jobs.isSaving())
        tellJobEnded(Job::Save, JobEnd::Answered);
}

// --- Files and history -----------------------------------------------------------------------

Failure Controller::saveFreshReport(const QString &fileName)
{
    const Failure refused = !isConnected() ? notConnected()
                            : !hasValues() ? valuesNotRead()
                                           : Failure();
    if (refused) {
        refuseSave(fileName, refused.detail);
        return refused;
    }
    // The boxes may hold a value the controller never took: each file gets what it reports to
    // a request sent after the file was asked for. The same file asked again is written once.
    if (jobs.startSave(conversation->nextRequestNumber(), fileName))
        startJob(Job::Save);
    startRead();
    return {};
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
    // The wait ends first: what the window then shows is why the file was not written.
    tellExitWait(exitWait.saveRefused());
    emit notice(Notice::SaveRefused, ProfileUse::notSavedText(fileName, reason));
}

void Controller::keepInHistory(const WireValues &values, HistoryEntry::Origin origin)
{
    if (!keepsHistory)
        return;
    historyKeeper->keepInBackground(portName(), values, origin);
}

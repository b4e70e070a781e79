// SPDX-License-Identifier: GPL-3.0-or-later
#include "controller.h"

#include "historystore.h"
#include "profileuse.h"

#include <QCoreApplication>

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
    return memories[portName()];
}

const Controller::PortMemory &Controller::memory() const
{
    static const PortMemory unknown;
    const auto found = memories.constFind(portName());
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

void Controller::setState(State next)
{
    if (current == next)
        return;
    current = next;
    emit stateChanged(current);
}

void Controller::settle(State withoutValues)
{
    if (!pendingSave.isEmpty())
        setState(State::Saving);
    else if (applying)
        setState(State::Applying);
    else
        setState(valuesKnown ? State::Ready : withoutValues);
}

// --- Connect and Disconnect ------------------------------------------------------------------

Failure Controller::connectPort(const QString &name)
{
    if (isConnected())
        return Failure::Kind::PortUnavailable;
    delete std::exchange(link, nullptr);
    // Bytes from before this connection (a board's boot messages, answers meant for another
    // program) are no answer to this one's requests: opening drops them.
    auto *session = new ControllerSession(name, policy, this, *environment);
    if (Failure failed = session->open()) {
        delete session;
        return failed;
    }
    link = session;
    link->setTrafficLog(trafficLog);
    connect(link, &ControllerSession::readBackDue, this, &Controller::readBackDue);
    connect(link, &ControllerSession::repliesArrived, this, &Controller::repliesArrived);
    connect(link, &ControllerSession::readRequestSent, this, &Controller::onReadRequestSent);
    connect(link, &ControllerSession::finished, this, &Controller::onReadFinished);
    connect(link, &ControllerSession::deviceLost, this, &Controller::onDeviceLost);
    ++connectionNumber;
    valuesKnown = false;
    owedRequests.clear();
    readAskedWithoutPort = false;
    PortMemory &port = memory();
    earlier = port.flash.flashValues() && port.lastHeld ? std::optional(port) : std::nullopt;
    port.flash.startConnection();
    editHistory->clear();
    setState(State::Connecting);
    emit flashChanged();
    return {};
}

void Controller::disconnectPort()
{
    if (!isConnected())
        return;
    link->close();
    endConnection();
}

void Controller::onDeviceLost()
{
    if (!isConnected())
        return;
    // The link has already let go of the device; the rest is as after Disconnect.
    endConnection();
    emit notice(Notice::DeviceLost);
}

void Controller::endConnection()
{
    // Requests still owed stay owed: only the next connection starts afresh.
    editHistory->clear();
    setState(State::Disconnected);
    if (!pendingSave.isEmpty())
        refuseSave(QCoreApplication::translate(
            "MainWindow", "the connection ended before the controller answered"));
    if (std::exchange(applying, false))
        emit applyInterrupted(appliedSent);
}

// --- Values ----------------------------------------------------------------------------------

bool Controller::send(const Parameter &parameter, qint32 wire)
{
    const int position = parameter.reportPosition;
    ++sendCount;
    if (!link->sendValue(parameter, wire))
        return false;
    lastSentAt[position] = sendCount;
    held[position] = wire;
    if (valuesKnown)
        memory().lastHeld = held;
    return true;
}

void Controller::setValue(int position, qint32 wire)
{
    if (!isConnected())
        return;
    const qint32 before = held[position];
    // Before the first report, what the value replaced is not known.
    if (send(parameterTable()[position], wire) && valuesKnown)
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
    if (!isConnected() || !valuesKnown)
        return;
    emit valuesSent(sendChanges(editHistory->undo()));
    emit flashChanged();
}

void Controller::redo()
{
    if (!isConnected() || !valuesKnown)
        return;
    emit valuesSent(sendChanges(editHistory->redo()));
    emit flashChanged();
}

void Controller::apply(const QList<Profiles::ValueChange> &changes, int number)
{
    if (!isCurrent(number) || !valuesKnown)
        return;
    // The counterpart of the backup a load keeps: what the controller held before.
    keepInHistory(held, HistoryEntry::Origin::BeforeApply);
    const WireValues before = held;
    appliedSent = sendChanges(changes);
    const bool refused = appliedSent.size() < changes.size();
    recordStep(EditHistory::Kind::Apply, before, appliedSent);
    emit valuesSent(appliedSent);
    emit flashChanged();
    if (refused) {
        emit applyInterrupted(appliedSent);
        return;
    }
    // What the controller took shows in the report that answers the next request.
    applying = true;
    applyFrom = requestsSent;
    setState(State::Applying);
    startRead();
}

QList<int> Controller::revertToFlash()
{
    QList<int> sent;
    QList<int> unsent;
    if (!isConnected() || !valuesKnown)
        return unsent;
    const WireValues before = held;
    // Flash's values go back as they are, also those no box can show.
    for (const Profiles::ValueChange &change : notInFlash())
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
    // Nothing goes out without a port, but the read is asked for all the same.
    readAskedWithoutPort = !link;
    if (!isConnected())
        return;
    if (current == State::Ready)
        setState(State::Reading);
    else if (current == State::NoAnswer || current == State::Garbled)
        setState(State::Connecting);
    startRead();
}

void Controller::startRead()
{
    link->startRead();
}

void Controller::onReadRequestSent()
{
    owedRequests.append({requestsSent++, sendCount});
}

void Controller::writeToFlash(int number)
{
    if (!isCurrent(number) || !valuesKnown)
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
    setState(State::Calibrating);
}

void Controller::onReadFinished(const Failure &failure)
{
    using Kind = Failure::Kind;
    // A report ends a read in handleReplies(); a cancelled read gave way to another; a lost
    // device ends the connection in onDeviceLost().
    if (!failure || failure.kind == Kind::Cancelled || failure.kind == Kind::DeviceLost ||
        !isConnected())
        return;
    if (!pendingSave.isEmpty())
        refuseSave(QCoreApplication::translate("MainWindow",
                                               "the controller did not answer with its values"));
    applying = false;
    if (current == State::Calibrating && valuesKnown)
        return;
    settle(failure.kind == Kind::Garbled ? State::Garbled : State::NoAnswer);
}

void Controller::handleReplies()
{
    if (!link || !isConnected())
        return;
    for (const Reply &reply : link->takeReplies()) {
        switch (reply.kind) {
        case ReplyKind::VmcAck:
            if (current == State::Calibrating)
                settle();
            emit notice(Notice::Calibrated);
            break;
        case ReplyKind::VmgcAck:
        case ReplyKind::VmacAck:
            // The session has sent the next step of the calibration.
            emit notice(Notice::CalibrationStep);
            break;
        case ReplyKind::ParameterReport:
            takeReport(reply);
            break;
        case ReplyKind::Unrecognised:
            break;
        }
    }
}

void Controller::takeReport(const Reply &report)
{
    if (owedRequests.isEmpty())
        return;
    // A report answers the oldest request; the others were the same question asked again. A
    // garbled report answers too: the session asks again.
    const OwedRequest answered = owedRequests.first();
    owedRequests.clear();
    if (!report.isValidReport())
        return;
    const WireValues reported = report.wireValues();
    QList<int> kept;
    WireValues values = reported;
    for (int position = 0; position < ParameterCount; ++position) {
        if (lastSentAt[position] > answered.valuesBefore) {
            values[position] = held[position];
            kept.append(position);
        }
    }
    PortMemory &port = memory();
    if (!valuesKnown) {
        if (earlier && earlier->lastHeld == reported)
            port.flash = earlier->flash;
        else
            port.flash.readBack(reported);
        earlier.reset();
    }
    // Values the controller was not taken to hold: the steps recorded are not its.
    if (valuesKnown)
        editHistory->readBack(held, values);
    valuesKnown = true;
    held = values;
    port.lastHeld = held;
    keepInHistory(reported, HistoryEntry::Origin::ReadBack);

    const bool endsApply = applying && answered.number >= applyFrom;
    const bool endsSave = !pendingSave.isEmpty() && answered.number >= saveFrom;
    if (endsApply)
        applying = false;
    if (current != State::Calibrating)
        settle();
    emit valuesRead(held, kept);
    emit notice(Notice::ValuesRead);
    emit flashChanged();
    if (endsApply)
        emit applyFinished(held);
    if (endsSave) {
        finishSave(report, !kept.isEmpty());
        settle();
    }
    // The report answered a request older than the apply or save: ask again.
    if ((applying || !pendingSave.isEmpty()) && !link->isBusy())
        startRead();
}

// --- Files and history -----------------------------------------------------------------------

void Controller::saveFreshReport(const QString &fileName)
{
    pendingSave = fileName;
    if (!isConnected()) {
        refuseSave(QCoreApplication::translate("MainWindow", "not connected"));
        return;
    }
    // The boxes may hold a value the controller never took: the file gets what it reports.
    saveFrom = requestsSent;
    setState(State::Saving);
    startRead();
}

void Controller::finishSave(const Reply &report, bool merged)
{
    const QString fileName = std::exchange(pendingSave, QString());
    // A report older than values sent since holds some that are no longer the controller's.
    const Failure failed =
        merged ? ProfileUse::saveValues(fileName, held) : ProfileUse::saveReport(fileName, report);
    if (failed) {
        pendingSave = fileName;
        refuseSave(failed.detail);
        return;
    }
    emit notice(Notice::Saved, fileName);
}

void Controller::refuseSave(const QString &reason)
{
    const QString fileName = std::exchange(pendingSave, QString());
    emit notice(Notice::SaveRefused, ProfileUse::notSavedText(fileName, reason));
}

void Controller::keepInHistory(const WireValues &values, HistoryEntry::Origin origin)
{
    historyKeeper->keepInBackground(portName(), values, origin);
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "controllersession.h"
#include "edithistory.h"
#include "flashstate.h"
#include "historyentry.h"
#include "historykeeper.h"
#include "parametertable.h"
#include "valuedifferences.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <array>
#include <optional>

class HistoryStore;
class TrafficLog;

// A controller as a front end sees it: the session of each connection, the values the
// controller holds, what its flash holds (per port, for as long as the program runs) and the
// save or apply waiting for a report. Its owner wires two signals to the work they start, as
// the window's entry points do: readBackDue() to read() and repliesArrived() to
// handleReplies().
//
// Its state, and every way from one state to another:
//
//   from                           event                                    to
//   Disconnected                   connectPort() opens the port             Connecting
//   NoAnswer, Garbled              read()                                   Connecting
//   Ready                          read()                                   Reading
//   Connecting, Reading            a report answers                         Ready
//   Connecting                     the read ends with no report             NoAnswer
//   Connecting                     the read ends with only garbled answers  Garbled
//   Reading                        the read ends with no report             Ready
//   any connected                  calibrate()                              Calibrating
//   Calibrating                    the final acknowledgement                Ready or Connecting*
//   Calibrating                    the read ends, no report since Connect   NoAnswer, Garbled
//   any, once a report has come    apply()                                  Applying
//   Applying                       a report answers a request sent after    Ready
//                                  the applied values, or the read ends
//   any connected                  saveFreshReport()                        Saving
//   Saving                         a report answers a request sent after    Ready
//                                  the save was asked, or the read ends     or NoAnswer, Garbled*
//   any connected                  disconnectPort(), the device goes away   Disconnected
//
//   Other events leave the state as it is (a read started while Calibrating, Applying or
//   Saving; a report answering an older request). While a save and an apply both wait, the
// state is Saving.
//   * by whether a report has come since Connect (hasValues()).
//
// The rules it keeps:
// - A connection ends in what a first connection shows: the first read's end decides between
//   Ready, NoAnswer and Garbled, whatever earlier connections saw.
// - A report answers the oldest request still owed (and no other is owed after it). A value
//   sent after that request was sent is newer than the report: the controller is taken to hold
//   what was sent, and the report's value for it is passed over. An apply or a save ends only
//   with a report that answers a request sent after it began; an older one asks again.
// - Values go to the controller exactly as given in wire units, never rounded to a box's step.
// - Whoever acts for one connection (a dialog) names it; acts for an ended one do nothing.
// - Flash knowledge is kept per port. Connecting to a port again, a first report equal to what
//   the controller held there when last seen keeps that knowledge; another report starts it
//   afresh.
// - The edits of a connection can be undone and redone once its values are known: each value
//   set, each apply and each revert to flash is recorded (EditHistory says what a step is),
//   undo and redo send as setValue sends. A report that differs from what the controller was
//   taken to hold (another board, a restart) and the end of the connection forget them.
class Controller : public QObject
{
    Q_OBJECT

public:
    enum class State
    {
        Disconnected,
        Connecting,
        NoAnswer,
        Garbled,
        Ready,
        Reading,
        Calibrating,
        Applying,
        Saving
    };
    Q_ENUM(State)

    // Everything a front end is told besides state and values; `detail` is the file name or
    // reason where there is one.
    enum class Notice
    {
        ValuesRead,
        CalibrationStep,
        Calibrated,
        Written,
        WriteRefused,
        DeviceLost,
        Saved,
        SaveRefused,
        HistoryUnavailable
    };
    Q_ENUM(Notice)

    // For operations done on behalf of whichever connection is current.
    static constexpr int CurrentConnection = -1;

    explicit Controller(const SessionPolicy &policy = SessionPolicy::window(),
                        QObject *parent = nullptr);
    ~Controller() override;

    // Where later connections find their lines and their clock (the machine's unless set); it
    // must outlive the controller.
    void setEnvironment(SessionEnvironment &world) { environment = &world; }
    // Every byte of later connections is recorded here; the log must outlive the controller.
    void setTrafficLog(TrafficLog *log) { trafficLog = log; }
    // Where read-backs are kept; made on first use in the shared folder unless set.
    void setHistory(HistoryStore *store);
    HistoryStore &history();

    State state() const { return current; }
    bool isConnected() const { return current != State::Disconnected; }
    // A read request is owed a report, or a read was asked for while no port was open.
    bool isReadPending() const { return !owedRequests.isEmpty() || readAskedWithoutPort; }
    // A report has come since the last Connect; still true after Disconnect.
    bool hasValues() const { return valuesKnown; }
    // Counts connections: 0 before the first, then that of the current or last one.
    int connection() const { return connectionNumber; }
    // True only while that connection is open.
    bool isCurrent(int connection) const;
    QString portName() const;
    const Protocol::WireValues &heldValues() const { return held; }
    const FlashState &flash() const;
    QList<Profiles::ValueChange> notInFlash() const;
    // The session of the current or last connection, if any.
    ControllerSession *session() const { return link; }

    // PortUnavailable, and why, when the port will not open (or one is open already).
    Failure connectPort(const QString &portName);
    void disconnectPort();
    // Sends one parameter's value; ignored while not connected.
    void setValue(int position, qint32 wire);
    void read();
    // Writes what the controller holds into its flash; only once its values are known.
    void writeToFlash(int connection = CurrentConnection);
    void calibrate();
    // Sends the changes' new values, then reads what the controller took.
    void apply(const QList<Profiles::ValueChange> &changes, int connection = CurrentConnection);
    // Asks for a fresh report and saves it into `fileName` once it is there.
    void saveFreshReport(const QString &fileName);
    // Sends flash's value of each parameter that differs; the positions it could not send.
    QList<int> revertToFlash();

    // The live edits of this connection (setValue, apply, revertToFlash), to undo and redo.
    // Write to flash leaves them; a report with other values than held, or the end of the
    // connection, forgets them.
    const EditHistory &edits() const { return *editHistory; }
    // The user is done with a box: its next value is an edit of its own.
    void finishEdit() { editHistory->finishEdit(); }
    // Send the values the last step replaced, or the ones it sent, as setValue sends them.
    void undo();
    void redo();

public slots:
    void handleReplies();

signals:
    void stateChanged(Controller::State state);
    // What undo and redo would do changed.
    void editsChanged();
    // The session's time after opening has passed.
    void readBackDue();
    void repliesArrived();
    // A report was taken: `values` is what the controller now holds, `kept` the positions
    // whose newer sent value was kept over the report's.
    void valuesRead(const Protocol::WireValues &values, const QList<int> &kept);
    // The controller sent these values by itself (apply, revert).
    void valuesSent(const QList<int> &positions);
    void flashChanged();
    void applyFinished(const Protocol::WireValues &held);
    // The connection ended or refused the bytes; `sent` went out before that.
    void applyInterrupted(const QList<int> &sent);
    void notice(Controller::Notice kind, const QString &detail = QString());

private:
    struct PortMemory
    {
        FlashState flash;
        std::optional<Protocol::WireValues> lastHeld;
    };

    void setState(State next);
    void settle(State withoutValues = State::Connecting);
    void endConnection();
    bool send(const Protocol::Parameter &parameter, qint32 wire);
    // Sends each change's new value; the positions sent.
    QList<int> sendChanges(const QList<Profiles::ValueChange> &changes);
    void recordStep(EditHistory::Kind kind, const Protocol::WireValues &before,
                    const QList<int> &sent);
    void startRead();
    void onReadRequestSent();
    void onReadFinished(const Failure &failure);
    void onDeviceLost();
    void takeReport(const Protocol::Reply &report);
    void finishSave(const Protocol::Reply &report, bool merged);
    void refuseSave(const QString &reason);
    void keepInHistory(const Protocol::WireValues &values, HistoryEntry::Origin origin);
    PortMemory &memory();
    const PortMemory &memory() const;

    SessionPolicy policy;
    SessionEnvironment *environment = &SessionEnvironment::system();
    ControllerSession *link = nullptr;
    TrafficLog *trafficLog = nullptr;
    HistoryKeeper *historyKeeper;
    EditHistory *editHistory;
    State current = State::Disconnected;
    int connectionNumber = 0;
    bool valuesKnown = false;

    struct OwedRequest
    {
        quint64 number;
        // How many values had been sent when it went out.
        quint64 valuesBefore;
    };

    Protocol::WireValues held{};
    quint64 sendCount = 0;
    // For each parameter, sendCount just after its last value went out.
    std::array<quint64, Protocol::ParameterCount> lastSentAt{};
    quint64 requestsSent = 0;
    QList<OwedRequest> owedRequests;
    bool readAskedWithoutPort = false;

    QHash<QString, PortMemory> memories;
    std::optional<PortMemory> earlier;

    // The first request whose report may end the save or apply.
    QString pendingSave;
    quint64 saveFrom = 0;
    bool applying = false;
    quint64 applyFrom = 0;
    QList<int> appliedSent;
};

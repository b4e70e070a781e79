// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "connectionphase.h"
#include "controllersession.h"
#include "devicememory.h"
#include "edithistory.h"
#include "exitwait.h"
#include "flashstate.h"
#include "heldvalues.h"
#include "historyentry.h"
#include "historykeeper.h"
#include "parametertable.h"
#include "pendingjobs.h"
#include "valuedifferences.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <array>
#include <optional>

class HistoryStore;
class TrafficLog;

// A controller as a front end sees it: the session of each connection, the values the
// controller holds, what its flash holds (per device, for as long as the program runs) and the
// jobs waiting for the controller. Its owner wires two signals to the work they start, as the
// window's entry points do: readBackDue() to read() and repliesArrived() to handleReplies().
//
// It is one phase, the connection's, plus the jobs running on it. The phase moves by the table
// of ConnectionPhase (connectionphase.cpp, the one copy): connectPort() opens, read() asks,
// a report is taken, a read ends with no report or only garbled answers, disconnectPort() or
// the device going away closes. The jobs, each held on its own, each started once and ended
// once with jobStarted() and jobEnded():
//
//   job          starts with               ends Answered by                 ends NoAnswer when
//   Read         read()                    a report to a request sent       the session's read
//   Apply        apply()                   after the job began              ends with no report
//   Save         saveFreshReport()         (an older report asks again)     (for all three)
//   Write        writeToFlash()            (the same)                       (the same)
//   Calibration  calibrate()               the final acknowledgement        CalibrationDeadlineMs
//                                                                           pass without it
//
// Every job ends Interrupted with disconnectPort() and DeviceLost when the device goes away; an
// apply asked again ends the waiting one Replaced. Saves asked again are one job: each file is
// written from the first report to a request sent after it was asked for, or refused. A late
// final acknowledgement is still answered and still says Calibrated. Calibrate pressed again
// while one runs needs one more final acknowledgement; pressed after one that did not finish,
// only its own; a step of an unfinished calibration that comes later (past the deadline, on the
// next connection) is answered and starts the job again. A save ends only with a report that
// shows every value sent before it came. A write is taken as done (flash, the history's entry)
// with the report that ends it; a value sent after the write is not known in flash, and a write
// that ends otherwise leaves not known what it would have changed.
//
// What the user sees, state(), comes from the phase and the jobs in this order: Disconnected;
// Calibrating while a calibration runs ("keep still" holds until the last acknowledgement or
// the deadline); Saving; Applying; the phase while it is Connecting, NoAnswer or Garbled;
// Reading; Ready.
//
// The rules it keeps:
// - A connection ends in what a first connection shows: the first read's end decides between
//   Ready, NoAnswer and Garbled, whatever earlier connections saw.
// - A report answers the oldest request still owed, repeats too (RequestLedger). A value sent
//   after that request was sent is newer than the report: the controller is taken to hold what
//   was sent, and the report's value for it is passed over. Requests an earlier connection to
//   the same device left owed are drained: their reports are not taken.
// - Values go to the controller exactly as given in wire units, never rounded to a box's step.
// - Whoever acts for one connection (a dialog) names it; acts for an ended one do nothing.
// - Flash knowledge and owed requests are kept per device (SessionEnvironment::
//   deviceIdentity(): a symbolic link to a port and the port are one device), in this program
//   (DeviceMemory) and in the device's note for the next program (DeviceRecord). Connecting to
//   it again, a first report equal to what the controller held there when last seen keeps that
//   knowledge; another report starts it afresh.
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

    using Phase = ConnectionPhase::Phase;

    enum class Job
    {
        Read,
        Apply,
        Save,
        Calibration,
        Write
    };
    Q_ENUM(Job)

    enum class JobEnd
    {
        Answered,
        NoAnswer,
        Interrupted,
        DeviceLost,
        // The same act asked again took its place.
        Replaced
    };
    Q_ENUM(JobEnd)

    // A calibration with no final acknowledgement this long did not finish.
    static constexpr int CalibrationDeadlineMs = 30000;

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
        HistoryUnavailable,
        // A read got no report.
        ReadUnanswered,
        CalibrationUnfinished,
        // The write to flash went out, but no report to a later request came.
        WriteUnconfirmed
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
    // Whether reports and writes go into the history (they do unless set): a front end that
    // names its own entries (gimbal-cli: a command's read, the values before a load) keeps them.
    void setKeepsHistory(bool keeps) { keepsHistory = keeps; }
    // Reads started from now on (read, apply, save, write) ask until `deadline` rather than
    // until the policy's requests run out: a command's time-out. Never unless set.
    void setReadDeadline(QDeadlineTimer deadline) { readDeadline = deadline; }
    // How long a calibration waits for its next acknowledgement (CalibrationDeadlineMs unless
    // set): a command whose time-out is longer waits that long.
    void setCalibrationDeadline(int milliseconds) { calibrationDeadlineMs = milliseconds; }

    Phase phase() const { return connectionPhase.phase(); }
    bool isRunning(Job job) const;
    // Exit was asked: true when it waits for the Save that runs (exitWaitEnded() follows).
    bool exitWaitsForSave() { return exitWait.asked(isRunning(Job::Save)); }
    // What the user sees, from the phase and the jobs (the order is above).
    State state() const;
    bool isConnected() const { return connectionPhase.isConnected(); }
    // A read request has gone out since the last report and is owed, or a read was asked for
    // while no port was ever open.
    bool isReadPending() const;
    // While a read, apply or save waits behind answers the controller still owes to earlier
    // requests and is working through them: how many; 0 otherwise.
    int answersAhead() const;
    // A report has come since the last Connect; still true after Disconnect.
    bool hasValues() const { return valuesFrom == connectionNumber && connectionNumber > 0; }
    // Counts connections: 0 before the first, then that of the current or last one.
    int connection() const { return connectionNumber; }
    // True only while that connection is open.
    bool isCurrent(int connection) const;
    QString portName() const;
    const Protocol::WireValues &heldValues() const { return held.values(); }
    const FlashState &flash() const;
    QList<Profiles::ValueChange> notInFlash() const;
    // Values sent that nothing seen so far tells whether the controller took: sent before the
    // connection's first report, which shows another value (a board booting drops what it
    // gets, but the report may also be older than the value). They go again, and stay so until
    // a report shows them.
    const QList<int> &unconfirmed() const { return notConfirmed; }
    // The session of the current or last connection, if any.
    ControllerSession *session() const { return conversation; }

    // PortUnavailable, and why, when the port will not open (or one is open already).
    Failure connectPort(const QString &portName);
    void disconnectPort();
    // Sends one parameter's value; ignored while not connected.
    void setValue(int position, qint32 wire);
    // Sends the changes' new values in one write, each as setValue sends it; false when not
    // connected or when the port refused the bytes.
    bool setValues(const QList<Profiles::ValueChange> &changes);
    // The acts below return NotReady, and why, when they cannot be served now; nothing is
    // sent then.
    Failure read();
    // Writes what the controller holds into its flash; only once its values are known. It is
    // taken as written (flash, the history) with what the report to a later request shows.
    Failure writeToFlash(int connection = CurrentConnection);
    Failure calibrate();
    // Sends the changes' new values, then reads what the controller took.
    void apply(const QList<Profiles::ValueChange> &changes, int connection = CurrentConnection);
    // Asks for a fresh report and saves it into `fileName` once it is there; every file asked
    // for is written or refused with SaveRefused.
    Failure saveFreshReport(const QString &fileName);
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
    void jobStarted(Controller::Job job);
    void jobEnded(Controller::Job job, Controller::JobEnd end);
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
    // `changedSince`: applied positions sent again after the apply (an undo, an edit).
    void applyFinished(const Protocol::WireValues &held, const QList<int> &changedSince);
    // The connection ended or refused the bytes; `sent` went out before that.
    void applyInterrupted(const QList<int> &sent);
    // The controller sent no report after the apply; `sent` went out.
    void applyUnanswered(const QList<int> &sent);
    void notice(Controller::Notice kind, const QString &detail = QString());
    // An Exit that waited for a Save: `mayExit` when the file is written (ask about closing
    // now), false when it was not (the window stays open).
    void exitWaitEnded(bool mayExit);

private:
    void movePhase(ConnectionPhase::Event event);
    void showState();
    void startJob(Job job);
    void endJob(Job job, JobEnd end);
    // The one place a job's end is told.
    void tellJobEnded(Job job, JobEnd end);
    void tellExitWait(ExitWait::Outcome outcome);
    void endReadJobs(JobEnd end);
    void endEveryJob(JobEnd end);
    void endConnection(JobEnd end);
    bool send(const Protocol::Parameter &parameter, qint32 wire);
    // A value has gone out.
    void takeSent(int position, qint32 wire);
    // Sends each change's new value; the positions sent.
    QList<int> sendChanges(const QList<Profiles::ValueChange> &changes);
    void recordStep(EditHistory::Kind kind, const Protocol::WireValues &before,
                    const QList<int> &sent);
    void startRead();
    void onReadFinished(const Failure &failure);
    void onDeviceLost();
    void onCalibrationDeadline();
    void takeCalibrationStep();
    void takeCalibrationEnd();
    void takeReport(const Protocol::Reply &report, const RequestLedger::Request &answered);
    void endAnsweredJobs(const Protocol::Reply &report, const RequestLedger::Request &answered,
                         bool merged);
    void confirmWrite(const Protocol::WireValues &reported);
    Failure notConnected() const;
    Failure valuesNotRead() const;
    void finishSaves(const Protocol::Reply &report, quint64 answered);
    void finishSave(const QString &fileName, const Protocol::Reply &report);
    void refuseSave(const QString &fileName, const QString &reason);
    void keepInHistory(const Protocol::WireValues &values, HistoryEntry::Origin origin);
    DeviceMemory &memory();
    const DeviceMemory &memory() const;
    // What the device's note hands on changed.
    void noteMemory();

    SessionPolicy policy;
    SessionEnvironment *environment = &SessionEnvironment::system();
    // This connection's conversation with the board; the last one stays until the next Connect.
    ControllerSession *conversation = nullptr;
    TrafficLog *trafficLog = nullptr;
    HistoryKeeper *historyKeeper;
    EditHistory *editHistory;
    SessionTimer *calibrationTimer = nullptr;
    ConnectionPhase connectionPhase;
    // What stateChanged() last said.
    State shown = State::Disconnected;
    int connectionNumber = 0;
    // The read-back of this connection has been due: its first read may go.
    bool readBackCame = false;
    // The connection whose report gave the values held.
    int valuesFrom = 0;
    // The device of the current or last connection.
    QString device;
    bool keepsHistory = true;
    QDeadlineTimer readDeadline{QDeadlineTimer::Forever};
    int calibrationDeadlineMs = CalibrationDeadlineMs;

    HeldValues held;
    QList<int> notConfirmed;

    QHash<QString, DeviceMemory> memories;

    PendingJobs jobs;
    ExitWait exitWait;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "controllersession.h"
#include "portdescription.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>

class TrafficLog;

// Tries candidate ports one at a time for a controller: opens each, asks for a report as a read
// does, closes it. Opening a port restarts many boards and other devices (3D printers,
// Arduinos), so built-in serial ports and ports another program holds are left alone; ports
// known by name alone (given by the user, not enumerated) are tried regardless. Each port ends
// with no Failure when it answered (its detail: what is known of the port), PortBuiltIn,
// PortNotPermitted or PortHeld when it is not tried, or PortUnavailable, PortHeld, NoAnswer,
// Garbled, Corrupted, DeviceLost or Cancelled when it was.
class ControllerFinder : public QObject
{
    Q_OBJECT

public:
    // A board that restarts on open may stay silent for seconds; a read waits as long.
    static constexpr int DefaultPortTimeoutMs = 12000;

    explicit ControllerFinder(QObject *parent = nullptr);
    ~ControllerFinder() override;

    void setPortTimeout(int milliseconds) { portTimeoutMs = milliseconds; }
    // Every byte sent to and received from each port tried is recorded here.
    void setTrafficLog(TrafficLog *log) { trafficLog = log; }
    int portTimeout() const { return portTimeoutMs; }

    // Starts from the event loop; probing() and portResult() follow, then finished().
    void start(const QList<PortDescription> &candidates);
    // Lets go of the port being tried; finished() comes at once with what was found so far.
    void cancel();
    bool isRunning() const { return running; }
    bool wasCancelled() const { return cancelled; }
    // The ports that answered with a whole, valid report, in the order tried.
    QList<PortDescription> found() const { return answered; }

    // Why a port is not tried, or no Failure when it is; nothing is opened to tell.
    static Failure skipReason(const PortDescription &port);

signals:
    // `index` counts from 1 among the `count` ports that are tried.
    void probing(const QString &port, int index, int count);
    void portResult(const QString &port, const Failure &result);
    void finished(const QStringList &found);

private:
    void reportSkipped();
    void probeNext();
    void onReadFinished(const Failure &failure);
    void onBackstop();
    void endProbe(const Failure &result);
    void releaseSession();
    void finish();

    struct Skipped
    {
        PortDescription port;
        Failure reason;
    };

    QList<Skipped> skipped;
    QList<PortDescription> toTry;
    QList<PortDescription> answered;
    ControllerSession *session = nullptr;
    TrafficLog *trafficLog = nullptr;
    QTimer nextStep;
    QTimer backstop;
    int current = -1;
    int portTimeoutMs = DefaultPortTimeoutMs;
    bool running = false;
    bool cancelled = false;
};

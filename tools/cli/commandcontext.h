// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "boxvalueparser.h"
#include "commandprogress.h"
#include "controller.h"
#include "historyentry.h"
#include "historykeeper.h"
#include "interruptwatch.h"
#include "profile.h"
#include "trafficlog.h"

#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <optional>

// One run of a command: what the command line said, and what the command has done so far.
struct Context
{
    // A history that cannot be written is said once on stderr.
    Context();

    QString port;
    // Every --port given, for find.
    QStringList givenPorts;
    int timeoutSeconds = 12;
    QString trafficLogName;
    std::unique_ptr<TrafficLog> trafficLog;
    // The command's own arguments, after its name.
    QStringList arguments;
    QCommandLineParser *parser = nullptr;
    CommandProgress progress;
    // Every report read goes into the history the window shares.
    HistoryKeeper history;

    // What the arguments ask for, checked before the port is opened.
    QList<ParameterAssignment> assignments;
    std::optional<Profile> profile;
    QString profileSource;

    QDeadlineTimer deadline() const { return QDeadlineTimer(qint64(timeoutSeconds) * 1000); }
    // What the wait allows an operation at most: a sure read may take its time-out twice, and
    // a write verified by reopening reads twice.
    QDeadlineTimer backstop() const { return QDeadlineTimer(qint64(timeoutSeconds) * 5000); }
    bool isSet(const char *option) const { return parser->isSet(QLatin1StringView(option)); }
};

// The connected controller of a command that reads it first, and the parameters it read.
struct Reading
{
    std::unique_ptr<Controller> controller;
    std::optional<Protocol::Reply> reply;
    int exitCode = 0;
    bool keptInHistory = false;

    Protocol::WireValues values() const { return reply->wireValues(); }
};

// Whether the user has stopped the program: a file half-made then is removed, never put in
// place.
bool interrupted();

// Runs the event loop until `sender` emits `done`, the deadline passes or the user interrupts
// the program: the one place where this program waits.
template <typename Sender, typename Signal>
void waitForSignal(const Sender *sender, Signal done, QDeadlineTimer deadline)
{
    if (interrupted())
        return;
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(sender, done, &loop, &QEventLoop::quit);
    if (InterruptWatch *watch = InterruptWatch::instance())
        QObject::connect(watch, &InterruptWatch::interrupted, &loop, &QEventLoop::quit);
    timeout.start(int(std::clamp<qint64>(deadline.remainingTime(), 0, INT_MAX)));
    loop.exec();
}

// Starts a job of the controller with `act` and waits until it ends, the deadline passes or the
// user interrupts the program: no failure when it was answered, the act's refusal, or what
// ended the session's requests for it.
Failure runJob(Controller &controller, Controller::Job job, QDeadlineTimer deadline,
               const std::function<Failure()> &act);

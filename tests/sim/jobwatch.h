// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "controller.h"

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QStringList>

#include <type_traits>

// Which of the controller's jobs have started and not yet ended. A controller that names its
// jobs (Controller::Job, jobStarted, jobEnded) is watched through those signals; an older one
// through what it shows of them: an apply by its state and its two ends, a save by its notices,
// a calibration by Calibrating and its last acknowledgement. This is the one place that knows
// which it is.
template <typename C, typename = void> struct NamesItsJobs : std::false_type
{};
template <typename C> struct NamesItsJobs<C, std::void_t<typename C::Job>> : std::true_type
{};

class JobWatch : public QObject
{
public:
    explicit JobWatch(QObject *parent = nullptr)
        : QObject(parent)
    {}

    template <typename C> void watch(C &controller)
    {
        if constexpr (NamesItsJobs<C>::value) {
            connect(&controller, &C::jobStarted, this,
                    [this](typename C::Job job) { started(QByteArray::number(int(job))); });
            connect(&controller, &C::jobEnded, this,
                    [this](typename C::Job job, auto) { ended(QByteArray::number(int(job))); });
        } else {
            connect(&controller, &C::applyFinished, this, [this] { ended("apply"); });
            connect(&controller, &C::applyInterrupted, this, [this] { ended("apply"); });
            connect(&controller, &C::notice, this, [this](typename C::Notice kind) {
                if (kind == C::Notice::Saved || kind == C::Notice::SaveRefused)
                    ended("save");
                if (kind == C::Notice::Calibrated)
                    endAll("calibration");
            });
            connect(&controller, &C::stateChanged, this, [this](typename C::State state) {
                if (state == C::State::Disconnected)
                    endAll("calibration");
            });
        }
    }

    // What the user asked for; only an older controller is watched through it.
    template <typename C> void asked(const C &controller, const char *job, bool startedByIt)
    {
        if constexpr (!NamesItsJobs<C>::value) {
            Q_UNUSED(controller)
            if (startedByIt)
                started(job);
        }
    }

    static constexpr bool namesJobs = NamesItsJobs<Controller>::value;

    // The controller shows values it knows the board to hold.
    template <typename C> static bool valuesKnown(const C &controller)
    {
        if constexpr (NamesItsJobs<C>::value)
            return controller.phase() == C::Phase::Ready;
        else
            return controller.isConnected() && controller.hasValues();
    }

    // "apply started 2, ended 1"; empty when every job that started has ended.
    QStringList unended() const
    {
        QStringList open;
        for (auto it = running.begin(); it != running.end(); ++it)
            if (it.value() != 0)
                open.append(QStringLiteral("job %1: %2 running")
                                .arg(QLatin1StringView(it.key()))
                                .arg(it.value()));
        return open + problems;
    }
    void takeProblems() { problems.clear(); }

private:
    void started(const QByteArray &job) { ++running[job]; }
    void ended(const QByteArray &job)
    {
        if (running.value(job) <= 0)
            problems.append(
                QStringLiteral("job %1 ended without a start").arg(QLatin1StringView(job)));
        else
            --running[job];
    }
    void endAll(const QByteArray &job) { running[job] = 0; }

    QMap<QByteArray, int> running;
    QStringList problems;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "controller.h"

#include <QMap>
#include <QMetaEnum>
#include <QObject>
#include <QStringList>

// Which of the controller's jobs have started and not yet ended, from jobStarted() and
// jobEnded(), and whether the controller agrees (isRunning()). Each start must be followed by
// exactly one end.
class JobWatch : public QObject
{
public:
    explicit JobWatch(QObject *parent = nullptr)
        : QObject(parent)
    {}

    void watch(Controller &watched)
    {
        controller = &watched;
        connect(&watched, &Controller::jobStarted, this, [this](Controller::Job job) {
            if (running.value(job) > 0)
                problems.append(
                    QStringLiteral("job %1 started again before it ended").arg(name(job)));
            ++running[job];
        });
        connect(&watched, &Controller::jobEnded, this, [this](Controller::Job job, auto) {
            if (running.value(job) <= 0)
                problems.append(QStringLiteral("job %1 ended without a start").arg(name(job)));
            else
                --running[job];
        });
    }

    // The controller shows values it knows the board to hold.
    static bool valuesKnown(const Controller &controller)
    {
        return controller.phase() == Controller::Phase::Ready;
    }

    // "job Apply: 1 running"; empty when every job that started has ended. A read asked for
    // before any port was opened waits for the first Connect, which ends it: the user sees
    // nothing of it, and no line can end it.
    QStringList unended() const
    {
        QStringList open;
        for (auto it = running.begin(); it != running.end(); ++it) {
            if (it.key() == Controller::Job::Read && controller && !controller->session())
                continue;
            if (it.value() != 0)
                open.append(
                    QStringLiteral("job %1: %2 running").arg(name(it.key())).arg(it.value()));
            if (controller && controller->isRunning(it.key()) != (it.value() > 0))
                open.append(QStringLiteral("job %1: isRunning() says %2 against its signals")
                                .arg(name(it.key()))
                                .arg(controller->isRunning(it.key())));
        }
        return open + problems;
    }
    void takeProblems() { problems.clear(); }

private:
    static QString name(Controller::Job job)
    {
        return QString::fromLatin1(QMetaEnum::fromType<Controller::Job>().valueToKey(int(job)));
    }

    const Controller *controller = nullptr;
    QMap<Controller::Job, int> running;
    QStringList problems;
};

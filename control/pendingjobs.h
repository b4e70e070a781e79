// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "parametertable.h"

#include <QList>
#include <QString>

#include <optional>

// The jobs waiting for the controller, each held on its own. A read, an apply, a save and a
// write are answered by a report to a request numbered at or after their own (`from`); a
// calibration by its final acknowledgement. Each start says whether the job was not running
// (a start to tell), each end gives what was running once, and nothing the second time: an
// end is told once.
class PendingJobs
{
public:
    struct Apply
    {
        quint64 from = 0;
        QList<int> sent;
        // The session's line count once the applied values were out.
        quint64 sentUpTo = 0;
    };
    struct Save
    {
        quint64 from = 0;
        QString fileName;
    };
    struct Write
    {
        quint64 from = 0;
        // The session's line count once the write was out.
        quint64 sentUpTo = 0;
        // What the controller was taken to hold when it went out.
        Protocol::WireValues held{};
    };

    // A read asked again while one waits is the same job: any later report ends it.
    bool startRead(quint64 from);
    // An apply asked again takes the place of the one waiting (end that one first).
    bool startApply(const Apply &apply);
    // Saves asked again are one job; the same file asked again is written once, from the later
    // request.
    bool startSave(quint64 from, const QString &fileName);
    // A write asked again waits for a report after the later one.
    bool startWrite(const Write &write);
    bool startCalibration();

    bool isReading() const { return reading.has_value(); }
    bool isApplying() const { return applying.has_value(); }
    bool isSaving() const { return !saving.isEmpty(); }
    bool isWriting() const { return writing.has_value(); }
    bool isCalibrating() const { return calibrating; }
    // A read, an apply, a save or a write waits for a report.
    bool awaitsReport() const;
    // The first request a report must answer for any job that waits for one.
    std::optional<quint64> oldestWaitingFrom() const;
    const std::optional<Apply> &apply() const { return applying; }
    const std::optional<Write> &write() const { return writing; }

    // What a report to request `number` answers.
    bool answersRead(quint64 number) const { return reading && number >= *reading; }
    bool answersApply(quint64 number) const { return applying && number >= applying->from; }
    bool answersWrite(quint64 number) const { return writing && number >= writing->from; }
    // The saves a report to request `number` answers, taken out; the others wait.
    QList<Save> takeAnsweredSaves(quint64 number);

    bool endRead();
    std::optional<Apply> endApply();
    QList<Save> endSaves();
    std::optional<Write> endWrite();
    bool endCalibration();

private:
    std::optional<quint64> reading;
    std::optional<Apply> applying;
    // In the order asked; one file name once.
    QList<Save> saving;
    std::optional<Write> writing;
    bool calibrating = false;
};

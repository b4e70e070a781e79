// SPDX-License-Identifier: GPL-3.0-or-later
#include "pendingjobs.h"

#include <utility>

// Tracks the jobs awaiting the controller in separate slots, so that ending one leaves the others
// waiting. The start methods return true only when their slot was empty; the end methods empty it
// and hand back what it held. In between, request numbers decide which report answers which job.
bool PendingJobs::startRead(quint64 from)
{
    // A read waiting from 3 stays at 3 when asked again from 7, so report 5 already answers it.
    if (reading)
        return false;
    reading = from;
    return true;
}

bool PendingJobs::startApply(const Apply &apply)
{
    const bool started = !applying;
    applying = apply;
    return started;
}

bool PendingJobs::startSave(quint64 from, const QString &fileName)
{
    // Taken before the removal below, which can empty the list and make a repeated save look like
    // a new job.
    const bool started = saving.isEmpty();
    saving.removeIf([&fileName](const Save &save) { return save.fileName == fileName; });
    saving.append(Save{from, fileName});
    return started;
}

bool PendingJobs::startWrite(const Write &write)
{
    const bool started = !writing;
    writing = write;
    return started;
}

bool PendingJobs::startCalibration()
{
    return !std::exchange(calibrating, true);
}

bool PendingJobs::awaitsReport() const
{
    return reading || applying || !saving.isEmpty() || writing;
}

std::optional<quint64> PendingJobs::oldestWaitingFrom() const
{
    std::optional<quint64> oldest;
    const auto consider = [&oldest](quint64 from) {
        if (!oldest || from < *oldest)
            oldest = from;
    };
    if (reading)
        consider(*reading);
    if (applying)
        consider(applying->from);
    for (const Save &save : saving)
        consider(save.from);
    if (writing)
        consider(writing->from);
    return oldest;
}

QList<PendingJobs::Save> PendingJobs::takeAnsweredSaves(quint64 number)
{
    QList<Save> answered;
    QList<Save> waiting;
    // Report 5 takes out a save from 3 and leaves one from 6 waiting; both lists keep the order
    // asked.
    for (const Save &save : std::as_const(saving))
        (number >= save.from ? answered : waiting).append(save);
    saving = waiting;
    return answered;
}

bool PendingJobs::endRead()
{
    return std::exchange(reading, std::nullopt).has_value();
}

std::optional<PendingJobs::Apply> PendingJobs::endApply()
{
    return std::exchange(applying, std::nullopt);
}

QList<PendingJobs::Save> PendingJobs::endSaves()
{
    return std::exchange(saving, {});
}

std::optional<PendingJobs::Write> PendingJobs::endWrite()
{
    return std::exchange(writing, std::nullopt);
}

bool PendingJobs::endCalibration()
{
    return std::exchange(calibrating, false);
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "devicerecord.h"
#include "requestledger.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The note, kept in the user's runtime folder, of what the last program on a device left owed
// (RequestLedger::Handover) and what it knew of the device (DeviceRecord): every program on the
// device reads it when it connects and rewrites it before each line goes out and after each
// answer, so one that ends at any point (killed, crashed, closed with reports owed) leaves at
// worst one request too many, never one too few, and no value it sent unnoted. Times are on
// the clock every run shares (SessionClock::sharedMs()). Lines it does not know are read past,
// and a note without the record's lines (an earlier version's) still hands on what is owed.
class OwedAnswersNote
{
public:
    // `deviceIdentity`: the one name of the device (SessionEnvironment::deviceIdentity()); the
    // note lies in `folder`, a folder only this user can enter, or nowhere when it is empty.
    OwedAnswersNote(const QString &folder, const QString &deviceIdentity);
    // In this process's runtime folder.
    explicit OwedAnswersNote(const QString &deviceIdentity);

    // There is a folder to keep it in: its absence then says nothing is owed.
    bool isUsable() const { return !path.isEmpty(); }
    bool isLeft() const;
    // A note with no times and no record (left by an earlier version) counts as one request
    // sent at `sharedNowMs`; no note, nothing owed.
    RequestLedger::Handover read(qint64 sharedNowMs) const;
    DeviceRecord readRecord() const;
    // Replaces the note, complete or not at all; nothing owed and nothing known removes it.
    void write(const RequestLedger::Handover &handover, const DeviceRecord &record = {});
    void remove();

    QString fileName() const { return path; }

private:
    // None when the note is there but cannot be read.
    std::optional<QList<QByteArray>> lines() const;

    QString path;
};

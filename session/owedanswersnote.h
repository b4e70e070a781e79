// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "requestledger.h"

#include <QString>

// The note, kept in the user's runtime folder, of what the last program on a device left owed
// (RequestLedger::Handover): every program on the device reads it when it connects and rewrites
// it before each line goes out and after each answer, so one that ends at any point (killed,
// crashed, closed with reports owed) leaves at worst one request too many, never one too few,
// and no value it sent unnoted.
// Times are on the clock every run shares (SessionClock::sharedMs()).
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
    // A note with no times (left by an earlier version) counts as one request sent at
    // `sharedNowMs`; no note, nothing owed.
    RequestLedger::Handover read(qint64 sharedNowMs) const;
    // Replaces the note; nothing owed removes it.
    void write(const RequestLedger::Handover &handover);
    void remove();

    QString fileName() const { return path; }

private:
    QString path;
};

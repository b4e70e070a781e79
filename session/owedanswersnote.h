// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

#include <optional>

// A note, kept between runs, of the read requests the controller on a device still owes a
// report: when each went out, on the clock every run shares (SessionClock::sharedMs()). It is
// written before a request's bytes go out and again as reports answer, so a run that ends at any
// point (killed, interrupted, a board that restarted and dropped them) leaves at worst one
// request too many, never one too few. The next run drains their reports instead of taking them
// for its own.
class OwedAnswersNote
{
public:
    // `deviceIdentity`: the one name of the device (SessionEnvironment::deviceIdentity()).
    explicit OwedAnswersNote(const QString &deviceIdentity);

    bool isLeft() const;
    // When the owed requests went out, oldest first; a note with no times (left by an earlier
    // version) counts as one request sent at `nowMs`.
    QList<qint64> owedAt(qint64 nowMs) const;
    // When a value last went out after the owed requests, if one did (their answers may be
    // older than the controller's values then).
    std::optional<qint64> valuesSentAt() const;
    // Replaces the note; nothing owed removes it.
    void write(const QList<qint64> &sentAtMs, std::optional<qint64> valuesSentAtMs = {});
    void remove();

    QString fileName() const { return path; }

private:
    QString path;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "failure.h"
#include "historyentry.h"

#include <QFileInfo>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QThreadPool>

#include <functional>

// The history of what the controllers held: one small JSON file per entry in one folder,
// shared by the window and gimbal-cli. Nothing is read until it is asked for.
//
// An entry's file is <id>.json; the id is the entry's own UTC time to the millisecond and a
// part of its own, 20261216T203442123Z-01k3f9 (two base-36 digits counting the entries of that
// millisecond, then four random ones, so that programs adding at once pick different names).
// It is what `gimbal-cli history` shows and `restore` takes. A file is created complete under
// its name only if that is free (ProfileFile::createComplete); a taken name gets another random
// part, so programs adding at once never replace each other's entries. Entries sort by the time
// inside them, which their names carry too, so a list can read them as it scrolls. One dated
// more than a day ahead (HistoryEntry::isDatedInFuture) is listed last, is never the newest and
// is neither counted nor removed by pruning.
class HistoryStore : public QObject
{
    Q_OBJECT

public:
    // The oldest entries go beyond this many.
    static constexpr int MaxEntries = 1000;

    struct Listing
    {
        // By the time inside each entry, newest first; those dated in the future after all the
        // others.
        QList<HistoryEntry> entries;
        // One line for each file that was skipped, naming it and why.
        QStringList notes;
    };

    // `<user's data folder>/gimbal-config/history`, the same for both programs.
    static QString defaultFolder();

    explicit HistoryStore(const QString &folder = defaultFolder(), QObject *parent = nullptr);
    // Finishes the entries still being written.
    ~HistoryStore() override;

    QString folder() const { return historyFolder; }
    // Where the time of a new entry comes from; the system clock unless set. Set it before
    // adding anything: the store's thread reads it.
    void setClock(std::function<QDateTime()> clock);

    // Adds an entry unless the newest one for `port` (any name of the device) dated no later
    // than now holds the same values; `added` tells which. A Written entry is always added: it
    // marks a write to flash, and a read-back after it that holds the same values is no change.
    // The entry's file is created under a name no other entry has, by whatever program, never
    // over one. Never throws or blocks on a failure: it returns HistoryUnavailable and why, and
    // the first failure is also signalled.
    Failure add(const QString &port, const Protocol::WireValues &values,
                HistoryEntry::Origin origin, bool *added = nullptr);
    // The same in the store's own thread, one at a time in the order asked, so that a slow
    // disk never holds up the window; addFinished tells how it ended.
    void addInBackground(const QString &port, const Protocol::WireValues &values,
                         HistoryEntry::Origin origin);
    // Waits until every entry asked for in the background is written or has failed.
    void waitForBackgroundWork();

    // Every entry; a thousand take some tens of milliseconds.
    Listing list() const;
    // The newest readable entry not dated in the future, reading no more files than it takes.
    std::optional<HistoryEntry> newest() const;
    // The entry files, none of them read yet, in the order of the times their names carry:
    // newest first, those dated in the future last.
    QList<QFileInfo> entryFilesNewestFirst() const;
    // Gives the entry of that id `note` (trimmed; empty removes it) by replacing its file whole:
    // the new file is written and synced beside it and renamed over it, so a reader sees the
    // old entry or the new one, never a part. Nothing else of the entry changes. Fails with
    // ProfileInvalid for a note noteProblem() refuses, ProfileUnreadable for an id that names
    // no readable entry, HistoryUnavailable when the file cannot be replaced.
    Failure setNote(const QString &id, const QString &note);
    // The entry of that id, or why not: NoSuchEntry, or as read().
    Result<HistoryEntry> entry(const QString &id) const;
    // One entry file, or EntryUnreadable and why.
    static Result<HistoryEntry> read(const QFileInfo &file);
    static QString skippedNote(const QFileInfo &file, const QString &error);
    // How many of `files` (as entryFilesNewestFirst() gives them) count towards MaxEntries:
    // those not dated in the future, readable or not.
    static qsizetype countedEntries(const QList<QFileInfo> &files, const QDateTime &now);
    // What the user is told where the history is shown once it holds `counted` entries: that
    // only the newest MaxEntries are kept and the oldest go; empty below that.
    static QString limitNotice(qsizetype counted);
    // Whether `text` has the shape of an entry's id.
    static bool isEntryId(const QString &text);
    // The store's clock now, for what is dated in the future.
    QDateTime currentTime() const;

signals:
    // Emitted once, on the first failure to write; later failures only return Failed.
    void unavailable(const QString &reason);
    // From the store's thread, after addInBackground.
    void addFinished(const Failure &failure, bool added);

private:
    // Oldest first by the times in their names; those dated in the future after `now` last.
    QList<QFileInfo> entryFiles(const QDateTime &now, qsizetype *inFuture = nullptr) const;
    // The entry for `port` with the latest time inside among those dated no later than `now`,
    // in `files` as entryFiles() gives them. One dated later (from a clock that ran ahead, or
    // made before the clock was set back) is not what the controller held last: listed by its
    // time, a read-back compared with it would be missing, or shown as no change.
    std::optional<HistoryEntry> newestFor(const QString &port, const QDateTime &now,
                                          const QList<QFileInfo> &files, qsizetype inFuture) const;
    Failure fail(const QString &reason);
    void dropOldest(const QDateTime &now);

    QString historyFolder;
    std::function<QDateTime()> now;
    QThreadPool worker;
    QMutex failureLock;
    bool failureReported = false;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "historyentry.h"

#include <QFileInfo>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QThreadPool>

#include <functional>

// The history of what the controllers held: one small JSON file per entry in one folder,
// shared by the window and gimbal-cli. Nothing is read until it is asked for.
class HistoryStore : public QObject
{
    Q_OBJECT

public:
    // The oldest entries go beyond this many.
    static constexpr int MaxEntries = 1000;

    enum class AddResult
    {
        Added,
        // The newest entry for the port already holds these values.
        Unchanged,
        // The history cannot be written; lastError() says why.
        Failed
    };
    Q_ENUM(AddResult)

    struct Listing
    {
        // Newest first.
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

    // Adds an entry unless the newest one for `port` holds the same values. Never throws or
    // blocks on a failure: it returns Failed, and the first failure is also signalled.
    AddResult add(const QString &port, const Protocol::WireValues &values,
                  HistoryEntry::Origin origin);
    // The same in the store's own thread, one at a time in the order asked, so that a slow
    // disk never holds up the window; addFinished tells the result.
    void addInBackground(const QString &port, const Protocol::WireValues &values,
                         HistoryEntry::Origin origin);
    // Waits until every entry asked for in the background is written or has failed.
    void waitForBackgroundWork();
    QString lastError() const;

    // Every entry; a thousand take some tens of milliseconds.
    Listing list() const;
    // The newest readable entry, reading no more files than it takes.
    std::optional<HistoryEntry> newest() const;
    // The entry files, newest first, none of them read yet.
    QList<QFileInfo> entryFilesNewestFirst() const;
    // One entry file; on failure `error` says why.
    static std::optional<HistoryEntry> read(const QFileInfo &file, QString *error);
    static QString skippedNote(const QFileInfo &file, const QString &error);

signals:
    // Emitted once, on the first failure to write; later failures only return Failed.
    void unavailable(const QString &reason);
    // From the store's thread, after addInBackground.
    void addFinished(HistoryStore::AddResult result);

private:
    QList<QFileInfo> entryFiles() const;
    std::optional<HistoryEntry> newestFor(const QString &port) const;
    QString newEntryFileName(const QDateTime &time) const;
    AddResult fail(const QString &reason);
    void dropOldest();

    QString historyFolder;
    std::function<QDateTime()> now;
    QThreadPool worker;
    mutable QMutex errorLock;
    QString error;
    bool failureReported = false;
};

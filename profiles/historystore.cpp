// SPDX-License-Identifier: GPL-3.0-or-later
#include "historystore.h"

#include "profilefile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace {

const QString entrySuffix = QStringLiteral(".json");

// Whether `name` is one of ours: the time of the entry, then a sequence number, so that the
// names sort as the entries were made.
bool isEntryFileName(const QString &name)
{
    return name.size() == 30 && name.endsWith(entrySuffix) && name.at(8) == u'T' &&
           name.at(18) == u'Z' && name.at(19) == u'-';
}

} // namespace

std::optional<HistoryEntry> HistoryStore::read(const QFileInfo &info, QString *error)
{
    // Checked before opening: opening a FIFO would wait for a writer.
    if (!info.isFile()) {
        *error = tr("not a regular file");
        return std::nullopt;
    }
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return std::nullopt;
    }
    // Read one byte past the bound, so a file that grows after opening is caught too.
    const QByteArray json = file.read(HistoryEntry::MaxFileBytes + 1);
    if (json.size() > HistoryEntry::MaxFileBytes) {
        *error = tr("too large");
        return std::nullopt;
    }
    auto entry = HistoryEntry::fromJson(json, error);
    if (entry)
        entry->fileName = info.filePath();
    return entry;
}

QString HistoryStore::skippedNote(const QFileInfo &file, const QString &error)
{
    return tr("Skipped %1: %2").arg(file.filePath(), error);
}

QString HistoryStore::defaultFolder()
{
    // Not the application's own data folder: gimbal-cli and the window share one history.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/gimbal-config/history");
}

HistoryStore::HistoryStore(const QString &folder, QObject *parent)
    : QObject(parent)
    , historyFolder(folder)
    , now([] { return QDateTime::currentDateTimeUtc(); })
{
    // One at a time: each entry is compared with the one written before it.
    worker.setMaxThreadCount(1);
}

HistoryStore::~HistoryStore()
{
    waitForBackgroundWork();
}

void HistoryStore::setClock(std::function<QDateTime()> clock)
{
    now = std::move(clock);
}

HistoryStore::AddResult HistoryStore::add(const QString &port, const Protocol::WireValues &values,
                                          HistoryEntry::Origin origin)
{
    const QFileInfo folderInfo(historyFolder);
    if (folderInfo.exists() && !folderInfo.isDir())
        return fail(tr("the history folder %1 is not a folder").arg(historyFolder));
    if (!QDir().mkpath(historyFolder))
        return fail(tr("cannot make the history folder %1").arg(historyFolder));
    const auto newest = newestFor(port);
    if (newest && newest->values == values)
        return AddResult::Unchanged;

    HistoryEntry entry;
    entry.time = now().toUTC();
    entry.port = port;
    entry.values = values;
    entry.origin = origin;
    const QString fileName = newEntryFileName(entry.time);
    const ProfileFile::Result written = ProfileFile::writeReplacing(fileName, entry.toJson());
    if (!written)
        return fail(tr("cannot write to the history: %1").arg(written.error));
    dropOldest();
    return AddResult::Added;
}

void HistoryStore::addInBackground(const QString &port, const Protocol::WireValues &values,
                                   HistoryEntry::Origin origin)
{
    worker.start([this, port, values, origin] { emit addFinished(add(port, values, origin)); });
}

void HistoryStore::waitForBackgroundWork()
{
    worker.waitForDone();
}

QString HistoryStore::lastError() const
{
    const QMutexLocker locked(&errorLock);
    return error;
}

HistoryStore::Listing HistoryStore::list() const
{
    Listing listing;
    const QList<QFileInfo> files = entryFilesNewestFirst();
    listing.entries.reserve(files.size());
    for (const QFileInfo &file : files) {
        QString readError;
        if (auto entry = read(file, &readError))
            listing.entries.append(*entry);
        else
            listing.notes.append(skippedNote(file, readError));
    }
    return listing;
}

QList<QFileInfo> HistoryStore::entryFilesNewestFirst() const
{
    QList<QFileInfo> files = entryFiles();
    std::reverse(files.begin(), files.end());
    return files;
}

QList<QFileInfo> HistoryStore::entryFiles() const
{
    // The iterator knows each file's type from the folder itself, without asking for each.
    QList<QFileInfo> files;
    QDirIterator iterator(historyFolder, {QStringLiteral("*") + entrySuffix},
                          QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden);
    while (iterator.hasNext()) {
        iterator.next();
        if (isEntryFileName(iterator.fileName()))
            files.append(iterator.fileInfo());
    }
    std::sort(files.begin(), files.end(),
              [](const QFileInfo &a, const QFileInfo &b) { return a.fileName() < b.fileName(); });
    return files;
}

std::optional<HistoryEntry> HistoryStore::newest() const
{
    for (const QFileInfo &file : entryFilesNewestFirst()) {
        QString readError;
        if (auto entry = read(file, &readError))
            return entry;
    }
    return std::nullopt;
}

std::optional<HistoryEntry> HistoryStore::newestFor(const QString &port) const
{
    for (const QFileInfo &file : entryFilesNewestFirst()) {
        QString readError;
        const auto entry = read(file, &readError);
        if (entry && entry->port == port)
            return entry;
    }
    return std::nullopt;
}

QString HistoryStore::newEntryFileName(const QDateTime &time) const
{
    const QString stamp = time.toString(QStringLiteral("yyyyMMdd'T'HHmmsszzz'Z'"));
    for (int sequence = 1;; ++sequence) {
        const QString fileName = QStringLiteral("%1/%2-%3%4")
                                     .arg(historyFolder, stamp)
                                     .arg(sequence, 5, 10, QLatin1Char('0'))
                                     .arg(entrySuffix);
        if (!QFileInfo::exists(fileName))
            return fileName;
    }
}

HistoryStore::AddResult HistoryStore::fail(const QString &reason)
{
    QMutexLocker locked(&errorLock);
    error = reason;
    const bool first = !failureReported;
    failureReported = true;
    locked.unlock();
    if (first)
        emit unavailable(reason);
    return AddResult::Failed;
}

void HistoryStore::dropOldest()
{
    const QList<QFileInfo> files = entryFiles();
    for (qsizetype i = 0; i + MaxEntries < files.size(); ++i)
        QFile::remove(files.at(i).filePath());
}

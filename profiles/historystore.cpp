// SPDX-License-Identifier: GPL-3.0-or-later
#include "historystore.h"

#include "completefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const QString entrySuffix = QStringLiteral(".json");

// Whether `name` is one of ours: the time of the entry, then a sequence number, so that the
// names sort as the entries were made.
bool isEntryFileName(const QString &name)
{
    return name.size() == 30 && name.endsWith(entrySuffix) && name.at(8) == u'T' &&
           name.at(18) == u'Z' && name.at(19) == u'-';
}

std::optional<HistoryEntry> readEntry(const QString &fileName, QString *error)
{
    QFile file(fileName);
    if (!QFileInfo(fileName).isFile()) {
        *error = HistoryStore::tr("not a regular file");
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return std::nullopt;
    }
    const QByteArray contents = file.read(HistoryEntry::MaxFileBytes + 1);
    if (contents.size() > HistoryEntry::MaxFileBytes) {
        *error = HistoryStore::tr("too large");
        return std::nullopt;
    }
    auto entry = HistoryEntry::fromJson(contents, error);
    if (entry)
        entry->fileName = fileName;
    return entry;
}

} // namespace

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
{}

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
    const QString writeError = CompleteFile::write(fileName, entry.toJson());
    if (!writeError.isEmpty())
        return fail(tr("cannot write to the history in %1: %2").arg(historyFolder, writeError));
    dropOldest();
    return AddResult::Added;
}

HistoryStore::Listing HistoryStore::list() const
{
    Listing listing;
    const QStringList names = entryFileNames();
    listing.entries.reserve(names.size());
    for (auto name = names.crbegin(); name != names.crend(); ++name) {
        const QString fileName = historyFolder + u'/' + *name;
        QString readError;
        if (auto entry = readEntry(fileName, &readError))
            listing.entries.append(*entry);
        else
            listing.notes.append(tr("Skipped %1: %2").arg(fileName, readError));
    }
    return listing;
}

QStringList HistoryStore::entryFileNames() const
{
    QStringList names =
        QDir(historyFolder)
            .entryList({QStringLiteral("*") + entrySuffix},
                       QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden,
                       QDir::Name);
    names.removeIf([](const QString &name) { return !isEntryFileName(name); });
    return names;
}

std::optional<HistoryEntry> HistoryStore::newestFor(const QString &port) const
{
    const QStringList names = entryFileNames();
    for (auto name = names.crbegin(); name != names.crend(); ++name) {
        QString readError;
        const auto entry = readEntry(historyFolder + u'/' + *name, &readError);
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
    error = reason;
    if (!failureReported) {
        failureReported = true;
        emit unavailable(reason);
    }
    return AddResult::Failed;
}

void HistoryStore::dropOldest()
{
    const QStringList names = entryFileNames();
    for (qsizetype i = 0; i + MaxEntries < names.size(); ++i)
        QFile::remove(historyFolder + u'/' + names.at(i));
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "timelinehistory.h"

#include "historystore.h"

#include <QDirIterator>
#include <QFile>

#include <algorithm>

namespace {

const QString EntrySuffix = QStringLiteral(".json");

bool isPlainDeviceName(QStringView name)
{
    // Names that an entry of this version stores as the device's one name, with nothing JSON
    // would escape; anything else is read the careful way.
    return !name.isEmpty() && !name.startsWith(u'/') &&
           std::all_of(name.begin(), name.end(), [](QChar character) {
               return (character >= u'A' && character <= u'Z') ||
                      (character >= u'a' && character <= u'z') ||
                      (character >= u'0' && character <= u'9') || character == u'/' ||
                      character == u'_' || character == u'.' || character == u'-';
           });
}

// The port an entry file names, read without parsing it; empty when it is not plain.
QString quickPort(const QByteArray &json)
{
    static const QByteArray key = QByteArrayLiteral("\"port\"");
    const qsizetype at = json.indexOf(key);
    if (at < 0 || json.indexOf(key, at + 1) >= 0)
        return {};
    qsizetype start = json.indexOf('"', json.indexOf(':', at + key.size()));
    if (start < 0)
        return {};
    ++start;
    const qsizetype end = json.indexOf('"', start);
    if (end < 0 || end - start > 200)
        return {};
    const QString port = QString::fromUtf8(json.mid(start, end - start));
    return isPlainDeviceName(port) ? port : QString();
}

} // namespace

TimelineHistory::TimelineHistory(const QString &folder)
{
    scan(folder);
}

void TimelineHistory::scan(const QString &folder)
{
    // Entry names begin with their time, so the sorted names give each device's newest last.
    QList<QFileInfo> files;
    QDirIterator iterator(folder, {QStringLiteral("*") + EntrySuffix}, QDir::Files);
    while (iterator.hasNext()) {
        iterator.next();
        if (HistoryStore::isEntryId(iterator.fileName().chopped(EntrySuffix.size())))
            files.append(iterator.fileInfo());
    }
    std::sort(files.begin(), files.end(),
              [](const QFileInfo &a, const QFileInfo &b) { return a.fileName() < b.fileName(); });
    QHash<QString, QString> newestName;
    for (const QFileInfo &info : files) {
        QFile file(info.filePath());
        QString port;
        if (file.open(QIODevice::ReadOnly))
            port = quickPort(file.read(HistoryEntry::MaxFileBytes + 1));
        if (port.isEmpty()) {
            QString error;
            const auto entry = HistoryStore::read(info, &error);
            if (!entry) {
                skipped.append(HistoryStore::skippedNote(info, error));
                continue;
            }
            port = entry->port;
        }
        filesByDevice[port].append(info);
        newestName[port] = info.fileName();
    }
    deviceOrder = filesByDevice.keys();
    std::sort(deviceOrder.begin(), deviceOrder.end(),
              [&newestName](const QString &a, const QString &b) {
                  return newestName.value(a) > newestName.value(b);
              });
}

int TimelineHistory::entryCount(const QString &device) const
{
    return int(filesByDevice.value(device).size());
}

QList<HistoryEntry> TimelineHistory::entriesOf(const QString &device, const QDateTime &now) const
{
    QList<HistoryEntry> entries;
    const QList<QFileInfo> files = filesByDevice.value(device);
    entries.reserve(files.size());
    for (const QFileInfo &info : files) {
        QString error;
        auto entry = HistoryStore::read(info, &error);
        if (!entry)
            skipped.append(HistoryStore::skippedNote(info, error));
        else if (entry->port == device && !entry->isDatedInFuture(now))
            entries.append(*entry);
    }
    // By the time inside, as the history orders them.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const HistoryEntry &a, const HistoryEntry &b) { return a.time < b.time; });
    return entries;
}

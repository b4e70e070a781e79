// SPDX-License-Identifier: GPL-3.0-or-later
#include "timelinehistory.h"

#include "historystore.h"

#include <QDirIterator>
#include <QFile>

#include <algorithm>
#include <thread>
#include <vector>

namespace {

// Sorts a folder of JSON entry files by device and reads one device's entries on demand. scan()
// takes each file's port from quickPort() or, where that gives nothing, from a full read, and
// groups the files by it. entriesOf() later reads the files of one group whole. Both spread the
// reading over threads in which each index fills its own slot, then merge the slots on the calling
// thread in file order. Files that fail at either stage leave a line in `skipped`.
const QString EntrySuffix = QStringLiteral(".json");

bool isPlainDeviceName(QStringView name)
{
    // Names that an entry of this version stores as the device's one name, with nothing JSON
    // would escape; anything else is read the careful way.
    return !name.isEmpty() && !name.startsWith(u'/') &&
           std::all_of(name.begin(), name.end(), [](QChar character) {
               // Spelled out as ASCII ranges, since QChar's own letter test would let other
               // scripts through.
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
    // With the key found twice it is unclear which one names the port, so the full read decides.
    if (at < 0 || json.indexOf(key, at + 1) >= 0)
        return {};
    qsizetype start = json.indexOf('"', json.indexOf(':', at + key.size()));
    if (start < 0)
        return {};
    ++start;
    // Stops at the first quote, even an escaped one. A name cut there ends in a backslash, which
    // isn't plain, so it is refused below.
    const qsizetype end = json.indexOf('"', start);
    if (end < 0 || end - start > 200)
        return {};
    const QString port = QString::fromUtf8(json.mid(start, end - start));
    return isPlainDeviceName(port) ? port : QString();
}

// Runs `work` on each index below `count`, spread over the processors: thousands of small
// files are read faster side by side.
template <typename Work> void forEachIndex(qsizetype count, const Work &work)
{
    // One worker more for each 200 files, up to four: 100 files use 1, 450 use 3, 600 use 4. The
    // lower bound of 1 also covers a processor count reported as 0.
    const qsizetype workers = std::clamp<qsizetype>(std::thread::hardware_concurrency(), 1,
                                                    std::min<qsizetype>(4, count / 200 + 1));
    std::vector<std::thread> threads;
    // Starts at 1 because the calling thread takes share 0. With 3 workers, worker 1 handles 1, 4,
    // 7 and so on.
    for (qsizetype worker = 1; worker < workers; ++worker) {
        threads.emplace_back([&work, worker, workers, count] {
            for (qsizetype at = worker; at < count; at += workers)
                work(at);
        });
    }
    for (qsizetype at = 0; at < count; at += workers)
        work(at);
    // The threads use `work` and the caller's lists by reference, so none may outlive this call.
    for (std::thread &thread : threads)
        thread.join();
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
    QStringList ports(files.size());
    QStringList errors(files.size());
    forEachIndex(files.size(), [&](qsizetype at) {
        QFile file(files.at(at).filePath());
        if (file.open(QIODevice::ReadOnly))
            ports[at] = quickPort(file.read(HistoryEntry::MaxFileBytes + 1));
        if (ports.at(at).isEmpty()) {
            const Result<HistoryEntry> entry = HistoryStore::read(files.at(at));
            if (entry)
                ports[at] = entry->port;
            else
                errors[at] = HistoryStore::skippedNote(files.at(at), entry.failure().detail);
        }
    });
    QHash<QString, QString> newestName;
    // A port read quickly is as it was written; the history reads every version's as the
    // device's one name (a version-1 entry may name it by a link), and so does the timeline.
    QHash<QString, QString> deviceOf;
    for (qsizetype at = 0; at < files.size(); ++at) {
        if (!errors.at(at).isEmpty()) {
            skipped.append(errors.at(at));
            continue;
        }
        auto device = deviceOf.constFind(ports.at(at));
        if (device == deviceOf.constEnd())
            device = deviceOf.insert(ports.at(at), HistoryEntry::deviceName(ports.at(at)));
        filesByDevice[*device].append(files.at(at));
        newestName[*device] = files.at(at).fileName();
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
    const QList<QFileInfo> files = filesByDevice.value(device);
    std::vector<std::optional<HistoryEntry>> read(files.size());
    QStringList errors(files.size());
    forEachIndex(files.size(), [&](qsizetype at) {
        Result<HistoryEntry> entry = HistoryStore::read(files.at(at));
        if (!entry)
            errors[at] = HistoryStore::skippedNote(files.at(at), entry.failure().detail);
        read[at] = std::move(entry).toOptional();
    });
    QList<HistoryEntry> entries;
    entries.reserve(files.size());
    for (qsizetype at = 0; at < files.size(); ++at) {
        if (!read[at])
            skipped.append(errors.at(at));
        else if (read[at]->port == device && !read[at]->isDatedInFuture(now))
            entries.append(*read[at]);
    }
    // By the time inside, as the history orders them.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const HistoryEntry &a, const HistoryEntry &b) { return a.time < b.time; });
    return entries;
}

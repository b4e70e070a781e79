// SPDX-License-Identifier: GPL-3.0-or-later
#include "historystore.h"

#include "portidentity.h"
#include "profilefile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <algorithm>
#include <iterator>

namespace {

const QString entrySuffix = QStringLiteral(".json");
// An entry's name: the time inside it, to the millisecond, so that the names sort as the
// entries were made, then a part of its own.
const QString stampFormat = QStringLiteral("yyyyMMdd'T'HHmmsszzz'Z'");
constexpr qsizetype StampLength = 19;
// The part of its own: two base-36 digits counting the entries of one millisecond, so that
// they sort as they were made, then four random ones, so that programs adding at once pick
// different names. Earlier versions wrote a five-digit number alone.
constexpr int SequenceLength = 2;
constexpr int RandomLength = 4;
constexpr int Base = 36;
constexpr int MaxNameAttempts = 100;

// Entries of earlier versions end in a five-digit number, "-00001".
bool isUniquePart(QStringView part)
{
    if (part.isEmpty() || part.size() > 16)
        return false;
    return std::all_of(part.begin(), part.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z');
    });
}

bool isStamp(QStringView stamp)
{
    if (stamp.size() != StampLength || stamp.at(8) != u'T' || stamp.at(18) != u'Z')
        return false;
    for (qsizetype i = 0; i < StampLength; ++i) {
        if (i != 8 && i != 18 && !stamp.at(i).isDigit())
            return false;
    }
    return true;
}

bool isEntryFileName(const QString &name)
{
    return name.endsWith(entrySuffix) &&
           HistoryStore::isEntryId(name.left(name.size() - entrySuffix.size()));
}

QString uniquePart(int sequence)
{
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    QString part = QString::number(std::min(sequence, Base * Base - 1), Base)
                       .rightJustified(SequenceLength, u'0');
    for (int i = 0; i < RandomLength; ++i)
        part += QLatin1Char(digits[QRandomGenerator::global()->bounded(Base)]);
    return part;
}

// The next count for an entry made at `stamp`, after those already named by it.
int nextSequence(const QList<QFileInfo> &files, const QString &stamp)
{
    int sequence = 1;
    for (const QFileInfo &file : files) {
        const QString name = file.fileName();
        if (name.startsWith(stamp)) {
            bool isNumber = false;
            const int taken = name.mid(StampLength + 1, SequenceLength).toInt(&isNumber, Base);
            if (isNumber)
                sequence = std::max(sequence, taken + 1);
        }
    }
    return sequence;
}

QString futureLimit(const QDateTime &now)
{
    return now.toUTC().addSecs(HistoryEntry::FutureMarginSeconds).toString(stampFormat);
}

// Newest first by the time inside each entry; the id decides within a millisecond.
void sortNewestFirst(QList<HistoryEntry> &entries)
{
    std::sort(entries.begin(), entries.end(), [](const HistoryEntry &a, const HistoryEntry &b) {
        return a.time != b.time ? a.time > b.time : a.id > b.id;
    });
}

} // namespace

bool HistoryStore::isEntryId(const QString &text)
{
    return text.size() > StampLength + 1 && isStamp(QStringView(text).left(StampLength)) &&
           text.at(StampLength) == u'-' && isUniquePart(QStringView(text).mid(StampLength + 1));
}

namespace {

// An entry file's bytes, or EntryUnreadable and why.
Result<QByteArray> entryBytes(const QFileInfo &info)
{
    using Kind = Failure::Kind;
    // Checked before opening: opening a FIFO would wait for a writer.
    if (!info.isFile())
        return Failure(Kind::EntryUnreadable, HistoryStore::tr("not a regular file"));
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly))
        return Failure(Kind::EntryUnreadable, file.errorString());
    // Read one byte past the bound, so a file that grows after opening is caught too.
    QByteArray json = file.read(HistoryEntry::MaxFileBytes + 1);
    if (json.size() > HistoryEntry::MaxFileBytes)
        return Failure(Kind::EntryUnreadable, HistoryStore::tr("too large"));
    return json;
}

} // namespace

Result<HistoryEntry> HistoryStore::read(const QFileInfo &info)
{
    const Result<QByteArray> json = entryBytes(info);
    if (!json)
        return json.failure();
    Result<HistoryEntry> entry = HistoryEntry::fromJson(*json);
    if (entry) {
        entry->fileName = info.filePath();
        entry->id = info.fileName().chopped(entrySuffix.size());
        // Entries of version 1 keep the port as it was given.
        entry->port = HistoryEntry::deviceName(entry->port);
    }
    return entry;
}

qsizetype HistoryStore::countedEntries(const QList<QFileInfo> &files, const QDateTime &now)
{
    const QString limit = futureLimit(now);
    return std::count_if(files.begin(), files.end(), [&limit](const QFileInfo &file) {
        return file.fileName().left(StampLength) <= limit;
    });
}

QString HistoryStore::limitNotice(qsizetype counted)
{
    if (counted < MaxEntries)
        return {};
    if (counted == MaxEntries)
        return tr("The history keeps only the newest %L1 entries: each new entry removes the "
                  "oldest.")
            .arg(MaxEntries);
    return tr("The history holds %Ln entries but keeps only the newest %L1: the oldest go when "
              "the next entry is added.",
              nullptr, int(counted))
        .arg(MaxEntries);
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

Failure HistoryStore::add(const QString &port, const Protocol::WireValues &values,
                          HistoryEntry::Origin origin, bool *added)
{
    if (added)
        *added = false;
    const QDateTime time = now().toUTC();
    const QFileInfo folderInfo(historyFolder);
    if (folderInfo.exists() && !folderInfo.isDir())
        return fail(tr("the history folder %1 is not a folder").arg(historyFolder));
    if (!QDir().mkpath(historyFolder))
        return fail(tr("cannot make the history folder %1").arg(historyFolder));
    HistoryEntry entry;
    entry.time = time;
    entry.port = portShortIdentity(port);
    entry.values = values;
    entry.origin = origin;
    qsizetype inFuture = 0;
    const QList<QFileInfo> files = entryFiles(time, &inFuture);
    const auto newest = newestFor(entry.port, time, files, inFuture);
    if (newest && newest->values == values && origin != HistoryEntry::Origin::Written)
        return {};

    const QByteArray json = entry.toJson();
    const QString stamp = time.toString(stampFormat);
    const int sequence = nextSequence(files, stamp);
    for (int attempt = 0; attempt < MaxNameAttempts; ++attempt) {
        const QString fileName =
            QStringLiteral("%1/%2-%3%4")
                .arg(historyFolder, stamp, uniquePart(sequence + attempt), entrySuffix);
        // Another program may take the same name at the same moment: one of the two gets it,
        // the other tries another.
        const Failure created = ProfileFile::createComplete(fileName, json);
        if (created.kind == Failure::Kind::NameTaken)
            continue;
        if (created)
            return fail(tr("cannot write to the history: %1").arg(created.detail));
        dropOldest(time);
        if (added)
            *added = true;
        return {};
    }
    return fail(tr("cannot write to the history: no free name for an entry made at %1")
                    .arg(time.toString(Qt::ISODateWithMs)));
}

void HistoryStore::addInBackground(const QString &port, const Protocol::WireValues &values,
                                   HistoryEntry::Origin origin)
{
    worker.start([this, port, values, origin] {
        bool added = false;
        const Failure failure = add(port, values, origin, &added);
        emit addFinished(failure, added);
    });
}

void HistoryStore::waitForBackgroundWork()
{
    worker.waitForDone();
}

HistoryStore::Listing HistoryStore::list() const
{
    const QDateTime time = currentTime();
    Listing listing;
    QList<HistoryEntry> inFuture;
    const QList<QFileInfo> files = entryFiles(time);
    listing.entries.reserve(files.size());
    for (const QFileInfo &file : files) {
        if (const Result<HistoryEntry> entry = read(file))
            (entry->isDatedInFuture(time) ? inFuture : listing.entries).append(*entry);
        else
            listing.notes.append(skippedNote(file, entry.failure().detail));
    }
    sortNewestFirst(listing.entries);
    sortNewestFirst(inFuture);
    listing.entries += inFuture;
    return listing;
}

QDateTime HistoryStore::currentTime() const
{
    return now().toUTC();
}

QList<QFileInfo> HistoryStore::entryFilesNewestFirst() const
{
    qsizetype inFuture = 0;
    const QList<QFileInfo> files = entryFiles(currentTime(), &inFuture);
    QList<QFileInfo> newestFirst;
    newestFirst.reserve(files.size());
    const auto firstInFuture = files.end() - inFuture;
    std::reverse_copy(files.begin(), firstInFuture, std::back_inserter(newestFirst));
    std::reverse_copy(firstInFuture, files.end(), std::back_inserter(newestFirst));
    return newestFirst;
}

QList<QFileInfo> HistoryStore::entryFiles(const QDateTime &time, qsizetype *inFuture) const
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
    // Sorted by their times, those dated in the future are the last.
    if (inFuture) {
        const QString limit = futureLimit(time);
        *inFuture = std::count_if(files.begin(), files.end(), [&limit](const QFileInfo &file) {
            return file.fileName().left(StampLength) > limit;
        });
    }
    return files;
}

std::optional<HistoryEntry> HistoryStore::newest() const
{
    const QDateTime time = currentTime();
    for (const QFileInfo &file : entryFilesNewestFirst()) {
        Result<HistoryEntry> entry = read(file);
        if (entry && !entry->isDatedInFuture(time))
            return std::move(entry).toOptional();
    }
    return std::nullopt;
}

std::optional<HistoryEntry> HistoryStore::newestFor(const QString &port, const QDateTime &time,
                                                    const QList<QFileInfo> &files,
                                                    qsizetype inFuture) const
{
    // An entry's name carries the time inside it, so the names give the order to read them in;
    // the first of the port dated no later than now is its newest.
    const QString nowStamp = time.toString(stampFormat);
    for (qsizetype i = files.size() - inFuture - 1; i >= 0; --i) {
        if (files.at(i).fileName().left(StampLength) > nowStamp)
            continue;
        const Result<HistoryEntry> entry = read(files.at(i));
        if (entry && entry->port == port && entry->time <= time)
            return entry.toOptional();
    }
    return std::nullopt;
}

Result<HistoryEntry> HistoryStore::entry(const QString &id) const
{
    if (!isEntryId(id))
        return Failure(Failure::Kind::NoSuchEntry, tr("%1 is no entry's name").arg(id));
    const QFileInfo file(historyFolder + u'/' + id + entrySuffix);
    if (!file.exists())
        return Failure(Failure::Kind::NoSuchEntry, tr("the history has no entry %1").arg(id));
    return read(file);
}

Failure HistoryStore::setNote(const QString &id, const QString &note)
{
    const QString text = note.trimmed();
    if (const QString problem = HistoryEntry::noteProblem(text); !problem.isEmpty())
        return {Failure::Kind::ProfileInvalid, problem};
    Result<HistoryEntry> noted = entry(id);
    // Like a profile that cannot be read: what the user named is nothing to change.
    if (!noted)
        return {Failure::Kind::ProfileUnreadable, noted.failure().detail};
    if (noted->note == text)
        return {};
    // The file as it was written, not as it was read: its port may be a name of the device that
    // reading makes its one name, and nothing but the note is the user's to change here.
    const Result<QByteArray> written = entryBytes(QFileInfo(noted->fileName));
    if (!written)
        return {Failure::Kind::ProfileUnreadable, written.failure().detail};
    // Each entry is a file of its own, so a parallel add, which only creates new names, never
    // meets this one; a parallel note on the same entry is replaced whole by the later one.
    if (const Failure failed =
            ProfileFile::writeReplacing(noted->fileName, HistoryEntry::withNote(*written, text)))
        return {Failure::Kind::HistoryUnavailable,
                tr("cannot write the note of %1: %2").arg(id, failed.detail)};
    return {};
}

Failure HistoryStore::fail(const QString &reason)
{
    QMutexLocker locked(&failureLock);
    const bool first = !failureReported;
    failureReported = true;
    locked.unlock();
    if (first)
        emit unavailable(reason);
    return {Failure::Kind::HistoryUnavailable, reason};
}

void HistoryStore::dropOldest(const QDateTime &time)
{
    // Those dated in the future are neither counted nor removed: a clock that was once ahead
    // must not push out what is written now.
    qsizetype inFuture = 0;
    const QList<QFileInfo> files = entryFiles(time, &inFuture);
    for (qsizetype i = 0; i + MaxEntries < files.size() - inFuture; ++i)
        QFile::remove(files.at(i).filePath());
}

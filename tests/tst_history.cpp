// SPDX-License-Identifier: GPL-3.0-or-later
#include "historystore.h"
#include "profilefile.h"
#include "testdata.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <pty.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Protocol;
using Origin = HistoryEntry::Origin;

namespace {

// Checks a history of controller values kept as one JSON file per entry. Before each test init()
// makes a temporary folder and sets the clock; makeStore() then ties that clock to the store under
// test. Entries come in through the store, by way of added(), or are written straight to disk to
// stand for old, damaged or future-dated files. The results are read back, often through a second
// store on the same folder, and compared with the files there. Two tests also run helper processes
// that add to the same folder at the same time.
WireValues valuesFrom(qint32 seed)
{
    WireValues values{};
    // Seed 3 gives 300, 301 and so on, so two different seeds differ at each position. Large seeds
    // leave the parameters' ranges, which does not matter to tests that only store and compare;
    // where the range counts, valuesInRange() is used.
    for (int position = 0; position < ParameterCount; ++position)
        values[position] = seed * 100 + position;
    return values;
}

// A fixed moment in UTC, so that file names made from it are known beforehand: this one becomes
// 20261215T210000000Z.
QDateTime startOfTest()
{
    return QDateTime(QDate(2026, 12, 15), QTime(21, 0), Qt::UTC);
}

// An entry file as an earlier version or another machine left it, named by its time.
bool writeEntry(const QString &folder, const QDateTime &time, const QString &port,
                const WireValues &values, int version = HistoryEntry::Version)
{
    HistoryEntry entry;
    entry.time = time;
    entry.port = port;
    entry.values = values;
    QByteArray json = entry.toJson();
    // toJson() writes the current version number, so an older file is made by replacing that one
    // piece of text. The rest keeps the current layout, and with the default version the
    // replacement changes nothing.
    json.replace(QByteArray("\"version\": ") + QByteArray::number(HistoryEntry::Version),
                 QByteArray("\"version\": ") + QByteArray::number(version));
    // The second part of the name is the same for each file, so two calls with the same folder and
    // time write to the same name. Callers give each entry a time of its own.
    return TestData::writeFile(
        QStringLiteral("%1/%2-00001.json").arg(folder, time.toString(u"yyyyMMdd'T'HHmmsszzz'Z'")),
        json);
}

// The fifteen parameters of an entry file as earlier versions wrote them, Roll P = `rollP`.
QByteArray parametersJson(int rollP)
{
    return QByteArray(R"("parameters": {"accTimeConstant": 7, "angleOffsetPitch": 0,
        "angleOffsetRoll": 0, "gyroPitchKd": 12000, "gyroPitchKi": 290, "gyroPitchKp": 20000,
        "gyroRollKd": 15000, "gyroRollKi": 300, "gyroRollKp": )") +
           QByteArray::number(rollP) +
           R"(, "maxPWMmotorPitch": 80, "maxPWMmotorRoll": 80, "maxRCPitch": 100,
        "maxRCRoll": 100, "minRCPitch": -100, "minRCRoll": -100})";
}

// Writes the file's text by hand instead of through toJson(), so that a test decides exactly what
// the reader meets. `more` is put in front of the parameters and has to be empty or end with a
// comma. The time is fixed at 20:59:00, which is why callers name the file 20261215T205900000Z.
QByteArray entryJson(int version, const QByteArray &port, const QByteArray &more = {})
{
    return R"({"format": "gimbal-config-history-entry", "version": )" +
           QByteArray::number(version) + R"(, "time": "2026-12-15T20:59:00.000Z", "port": ")" +
           port + R"(", "origin": "read-back", )" + more + parametersJson(18000) + "}";
}

// Values inside every parameter's range, different for each seed up to 99.
WireValues valuesInRange(qint32 seed)
{
    // The empty braces set each position to 0, and only one is changed afterwards: seed 18 gives a
    // Roll P of 18000.
    WireValues values{};
    values[3] = seed * 1000; // gyroRollKp, 0 to 99
    return values;
}

} // namespace

// Qt Test calls init() before and cleanup() after each test function, and for a function with a
// table it does so for each row. No row therefore sees the folder, clock or store of the row
// before it.
class HistoryTest : public QObject
{
    Q_OBJECT

public:
    // How an add ended, as the tables spell it.
    enum class Add
    {
        Added,
        Unchanged,
        Failed
    };
    // Lets a failed QCOMPARE print the name of a result instead of a bare number. It needs a class
    // with Q_OBJECT, so the enum lives in the test class and not in the namespace above.
    Q_ENUM(Add)

    static Add addResult(const Failure &failure, bool isNew)
    {
        // The failure is looked at first; isNew only has a meaning when the add succeeded.
        return failure ? Add::Failed : isNew ? Add::Added : Add::Unchanged;
    }

    static Add added(HistoryStore &store, const QString &port, const WireValues &values,
                     Origin origin)
    {
        // Starts as false, so that addResult() gets a defined value whatever add() does with the
        // pointer on a failure.
        bool isNew = false;
        const Failure failure = store.add(port, values, origin, &isNew);
        return addResult(failure, isNew);
    }

private slots:
    void init();
    void cleanup();

    void entryRoundTrips();
    void nothingIsTouchedUntilAsked();
    void addsOnlyWhatChangedPerPort_data();
    void addsOnlyWhatChangedPerPort();
    void listsNewestFirst();
    void keepsTheNewestThousand();
    void skipsUnreadableEntries_data();
    void skipsUnreadableEntries();
    void unwritableHistoryFailsOnceAndQuietly_data();
    void unwritableHistoryFailsOnceAndQuietly();
    void addsInTheBackgroundInOrder();
    void concurrentAddsKeepEveryEntry_data();
    void concurrentAddsKeepEveryEntry();
    void aTakenNameIsNeverReplaced();
    void entriesHaveIdsAndEarlierVersionsAreRead();
    void futureEntriesAreListedButNotNewest();
    void futureEntriesStayOutOfPruning();
    void oneHistoryPerDevice_data();
    void oneHistoryPerDevice();
    void unusableEntriesAreNamed_data();
    void unusableEntriesAreNamed();
    void writesAreAlwaysKept_data();
    void writesAreAlwaysKept();
    void notesAreReadByVersion_data();
    void notesAreReadByVersion();
    void notesArePlainAndShort_data();
    void notesArePlainAndShort();
    void aNoteReplacesTheEntryWhole();
    void aNoteChangesNothingElse_data();
    void aNoteChangesNothingElse();
    void notesAndParallelAddsKeepEverything();
    void theLimitIsSaid_data();
    void theLimitIsSaid();

private:
    QString path(const QString &name) const { return scratch->filePath(name); }
    // Replaces the store of an earlier call, so a pointer returned before is no longer valid. The
    // folder itself is not created here.
    HistoryStore *makeStore(const QString &folder);
    // Returns false without root, when the folder cannot be made and when the mount is refused.
    // Callers then fall back to another way or skip the row.
    bool mountTmpfs(const QString &folder, unsigned long flags, const char *options);

    // Declared before the store, so that it is also destroyed after it.
    std::unique_ptr<QTemporaryDir> scratch;
    std::unique_ptr<HistoryStore> store;
    // The store's idea of the present. The function set in makeStore() moves it on by a second and
    // returns the result, so a test changes the store's time by assigning to this member.
    QDateTime clock;
    // Folders mounted by mountTmpfs(), which cleanup() has to unmount before the temporary folder
    // around them can be deleted.
    QStringList mounts;
};

void HistoryTest::init()
{
    scratch = std::make_unique<QTemporaryDir>();
    QVERIFY(scratch->isValid());
    clock = startOfTest();
}

void HistoryTest::cleanup()
{
    // The order matters here: first the store that uses the folders, then the mounts, then the
    // temporary folder that contains both.
    store.reset();
    // MNT_DETACH takes the mount out of the tree even while something still has a file open on it.
    // A read-only mount left in place would keep the temporary folder from being deleted.
    for (const QString &mountPoint : std::as_const(mounts))
        ::umount2(QFile::encodeName(mountPoint).constData(), MNT_DETACH);
    mounts.clear();
    // One test takes away the write permission of this folder, and without it a user other than
    // root could not delete what is inside. For tests that have no such folder the call just
    // fails, and its result is not used.
    QFile::setPermissions(path(QStringLiteral("history")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    scratch.reset();
}

HistoryStore *HistoryTest::makeStore(const QString &folder)
{
    store = std::make_unique<HistoryStore>(folder);
    // Each entry a second after the one before, so that their order is known.
    store->setClock([this] { return clock = clock.addSecs(1); });
    return store.get();
}

bool HistoryTest::mountTmpfs(const QString &folder, unsigned long flags, const char *options)
{
    if (::geteuid() != 0 || !QDir().mkpath(folder))
        return false;
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", flags, options) != 0)
        return false;
    // Noted only after the mount succeeded, so cleanup() unmounts nothing that was there before.
    mounts.append(folder);
    return true;
}

void HistoryTest::entryRoundTrips()
{
    HistoryEntry entry;
    // The 123 milliseconds have to survive the trip through the text, and so do the negative
    // numbers that seed -7 gives, from -700 up to -686.
    entry.time = QDateTime(QDate(2026, 12, 15), QTime(22, 20, 16, 123), Qt::UTC);
    entry.port = QStringLiteral("/dev/ttyUSB0");
    entry.values = valuesFrom(-7);
    entry.origin = Origin::BeforeLoad;
    const Result<HistoryEntry> back = HistoryEntry::fromJson(entry.toJson());
    QVERIFY2(back, qPrintable(back.failure().detail));
    QCOMPARE(back->time, entry.time);
    // QDateTime compares moments, so a time read back as local time would pass the comparison
    // above. That it is kept in UTC has to be asked separately.
    QCOMPARE(back->time.timeSpec(), Qt::UTC);
    QCOMPARE(back->port, entry.port);
    QVERIFY(back->values == entry.values);
    QCOMPARE(back->origin, entry.origin);
    // The round trip alone would still pass if writing and reading changed their spelling
    // together, so two pieces of the text are fixed here. Position 3 of seed -7 is -700 + 3 =
    // -697, stored as gyroRollKp.
    QVERIFY(entry.toJson().contains("\"origin\": \"before-load\""));
    QVERIFY(entry.toJson().contains("\"gyroRollKp\": -697"));
}

// Neither making a store nor listing it may create the history folder or the folder above it. A
// folder that does not exist lists as empty.
void HistoryTest::nothingIsTouchedUntilAsked()
{
    makeStore(path(QStringLiteral("data/history")));
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("data"))));
    QVERIFY(store->list().entries.isEmpty());
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("data"))));
}

void HistoryTest::addsOnlyWhatChangedPerPort_data()
{
    // Each step: port and a seed for its fifteen values; after "@", where the clock is set
    // first, in seconds from the start of the test (each add moves it a second on).
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QList<Add>>("expected");
    using R = Add;
    QTest::newRow("first entry") << QStringList{QStringLiteral("COM3:1")} << QList<R>{R::Added};
    QTest::newRow("the same again")
        << QStringList{QStringLiteral("COM3:1"), QStringLiteral("COM3:1")}
        << QList<R>{R::Added, R::Unchanged};
    QTest::newRow("a change") << QStringList{QStringLiteral("COM3:1"), QStringLiteral("COM3:2")}
                              << QList<R>{R::Added, R::Added};
    QTest::newRow("back to the older values")
        << QStringList{QStringLiteral("COM3:1"), QStringLiteral("COM3:2"), QStringLiteral("COM3:1")}
        << QList<R>{R::Added, R::Added, R::Added};
    QTest::newRow("the same values on another port")
        << QStringList{QStringLiteral("COM3:1"), QStringLiteral("ttyUSB0:1")}
        << QList<R>{R::Added, R::Added};
    QTest::newRow("each port against its own newest")
        << QStringList{QStringLiteral("COM3:1"), QStringLiteral("ttyUSB0:2"),
                       QStringLiteral("COM3:1"), QStringLiteral("ttyUSB0:2")}
        << QList<R>{R::Added, R::Added, R::Unchanged, R::Unchanged};
    // An entry dated later than now is not what the controller held last: the read-back equal
    // to it is kept, after the clock was set back an hour...
    QTest::newRow("after the clock was set back")
        << QStringList{QStringLiteral("COM3:1"), QStringLiteral("COM3:2@-3600"),
                       QStringLiteral("COM3:1")}
        << QList<R>{R::Added, R::Added, R::Added};
    // ...and one equal to what was kept since is not, to be listed as no change.
    QTest::newRow("an entry from a clock ten minutes ahead")
        << QStringList{QStringLiteral("COM3:1@600"), QStringLiteral("COM3:2@0"),
                       QStringLiteral("COM3:2")}
        << QList<R>{R::Added, R::Added, R::Unchanged};
}

void HistoryTest::addsOnlyWhatChangedPerPort()
{
    QFETCH(QStringList, steps);
    QFETCH(QList<Add>, expected);
    makeStore(path(QStringLiteral("history")));
    QList<Add> results;
    for (const QString &step : steps) {
        // A step such as "COM3:2@-3600" splits into the port, the seed and the clock setting, so a
        // port in these tables may contain neither a colon nor an at sign. Here the clock goes
        // back to 20:00:00 and the entry is dated 20:00:01; an entry already added at 21:00:01
        // then lies in the future.
        const QStringList parts = step.split(QRegularExpression(QStringLiteral("[:@]")));
        if (parts.size() > 2)
            clock = startOfTest().addSecs(parts[2].toInt());
        results.append(added(*store, parts[0], valuesFrom(parts[1].toInt()), Origin::ReadBack));
    }
    QCOMPARE(results, expected);
    // From here on this name hides the function added(), which can no longer be called by its
    // plain name in this block.
    const qsizetype added = std::count(expected.begin(), expected.end(), Add::Added);
    QCOMPARE(store->list().entries.size(), added);
    // Nothing but the entries: no temporary file is left behind.
    QCOMPARE(QDir(store->folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(),
             added);
}

void HistoryTest::listsNewestFirst()
{
    makeStore(path(QStringLiteral("history")));
    // Several in the same millisecond too: the sequence keeps their order.
    added(*store, QStringLiteral("COM3"), valuesFrom(1), Origin::ReadBack);
    added(*store, QStringLiteral("COM3"), valuesFrom(2), Origin::BeforeApply);
    // Stops the clock where the second add left it. The last three entries are therefore all dated
    // 21:00:02, and only the order in which they were added can tell them apart.
    store->setClock([this] { return clock; });
    added(*store, QStringLiteral("COM3"), valuesFrom(3), Origin::CliRead);
    added(*store, QStringLiteral("COM4"), valuesFrom(4), Origin::BeforeLoad);

    // A second store on the same folder can only know what is on disk, so the order has to come
    // from the files and not from anything the first store remembers.
    const HistoryStore::Listing listing = HistoryStore(store->folder()).list();
    QVERIFY(listing.notes.isEmpty());
    QCOMPARE(listing.entries.size(), 4);
    const QList<Origin> origins = {Origin::BeforeLoad, Origin::CliRead, Origin::BeforeApply,
                                   Origin::ReadBack};
    for (int i = 0; i < 4; ++i) {
        const HistoryEntry &entry = listing.entries.at(i);
        QCOMPARE(entry.origin, origins.at(i));
        // The seeds were added as 1 to 4, so the newest entry, at index 0, has seed 4 and the
        // oldest has seed 1.
        QVERIFY(entry.values == valuesFrom(4 - i));
        QCOMPARE(entry.port, i == 0 ? QStringLiteral("COM4") : QStringLiteral("COM3"));
        QVERIFY(entry.fileName.startsWith(store->folder() + u'/'));
    }
    // The clock is moved before it is read, so the first entry is dated one second after the start
    // and not at the start itself.
    QCOMPARE(listing.entries.at(3).time, startOfTest().addSecs(1));
}

void HistoryTest::keepsTheNewestThousand()
{
    const QString folder = path(QStringLiteral("history"));
    makeStore(folder);
    // A full history made quickly, without a sync per entry.
    QVERIFY(QDir().mkpath(folder));
    for (int i = 0; i < HistoryStore::MaxEntries; ++i) {
        HistoryEntry entry;
        // Seed 0 is the oldest entry and the last seed is dated one second before the start, so
        // whatever the store adds afterwards is newer than these files.
        entry.time = startOfTest().addSecs(-HistoryStore::MaxEntries + i);
        entry.port = QStringLiteral("COM3");
        entry.values = valuesFrom(i);
        const QString name = QStringLiteral("%1/%2-00001.json")
                                 .arg(folder, entry.time.toString(u"yyyyMMdd'T'HHmmsszzz'Z'"));
        QVERIFY(TestData::writeFile(name, entry.toJson()));
    }
    QCOMPARE(store->list().entries.size(), HistoryStore::MaxEntries);

    // Seeds 5000 to 5002 match none in the files, so each add counts as a change and pushes out
    // one of the oldest entries: seeds 0, 1 and 2 go, and seed 3 becomes the last.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(added(*store, QStringLiteral("COM3"), valuesFrom(5000 + i), Origin::ReadBack),
                 Add::Added);
    const HistoryStore::Listing listing = store->list();
    QCOMPARE(listing.entries.size(), HistoryStore::MaxEntries);
    QVERIFY(listing.entries.first().values == valuesFrom(5002));
    // The three oldest went.
    QVERIFY(listing.entries.last().values == valuesFrom(3));
}

void HistoryTest::skipsUnreadableEntries_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("reason");
    QTest::newRow("not JSON") << QByteArray("{\"format\": ") << QStringLiteral("not JSON");
    QTest::newRow("another format")
        << QByteArray("{\"format\": \"gimbal-config-profile\", \"version\": 1}")
        << QStringLiteral("not a history entry");
    // The format, version, time, port and origin are all as they should be, and one parameter is
    // there. The file can therefore only be refused for the parameters that are missing.
    QByteArray missing = QByteArray(R"({"format": "gimbal-config-history-entry", "version": 1,
        "time": "2026-12-15T21:30:00.000Z", "port": "COM3", "origin": "read-back",
        "parameters": {"gyroPitchKp": 1}})");
    QTest::newRow("parameters missing") << missing << QStringLiteral("fifteen parameters");
    QTest::newRow("empty") << QByteArray() << QStringLiteral("not JSON");
    // One byte over the limit. Spaces are no JSON either, so the expected reason shows that the
    // size is checked before the contents are parsed.
    QTest::newRow("too large") << QByteArray(HistoryEntry::MaxFileBytes + 1, ' ')
                               << QStringLiteral("too large");
    // This row's contents are not used. The test recognises the row by the start of its name and
    // makes a folder instead of a file, so the name has to go on beginning with "a folder".
    QTest::newRow("a folder by an entry's name") << QByteArray() << QStringLiteral("not a regular");
}

void HistoryTest::skipsUnreadableEntries()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, reason);
    makeStore(path(QStringLiteral("history")));
    QCOMPARE(added(*store, QStringLiteral("COM3"), valuesFrom(1), Origin::ReadBack), Add::Added);
    // The newest entry of the port is the bad one.
    const QString bad = store->folder() + QStringLiteral("/20261215T213000000Z-00001.json");
    if (QString::fromLatin1(QTest::currentDataTag()).startsWith(u"a folder"))
        QVERIFY(QDir().mkpath(bad));
    else
        QVERIFY(TestData::writeFile(bad, contents));

    // A file that cannot be read costs one note, which names the file and the reason, and does not
    // keep the other entries from being listed.
    const HistoryStore::Listing listing = store->list();
    QCOMPARE(listing.entries.size(), 1);
    QCOMPARE(listing.notes.size(), 1);
    QVERIFY2(listing.notes.first().contains(bad) && listing.notes.first().contains(reason),
             qPrintable(listing.notes.first()));
    // The readable entry before it is what a new one is compared with.
    QCOMPARE(added(*store, QStringLiteral("COM3"), valuesFrom(1), Origin::ReadBack),
             Add::Unchanged);
}

void HistoryTest::unwritableHistoryFailsOnceAndQuietly_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("folder is a file") << QStringLiteral("file") << QStringLiteral("not a folder");
    QTest::newRow("a parent is a file")
        << QStringLiteral("parent") << QStringLiteral("cannot make");
    QTest::newRow("folder is a device")
        << QStringLiteral("device") << QStringLiteral("not a folder");
    QTest::newRow("read-only") << QStringLiteral("read-only") << QStringLiteral("cannot write");
    QTest::newRow("full disk") << QStringLiteral("full") << QStringLiteral("No space left");
}

// Each kind puts something in the way of writing. Then three adds must each return a failure,
// while the store emits its unavailable signal once, lists nothing and leaves what stood in the
// way unchanged.
void HistoryTest::unwritableHistoryFailsOnceAndQuietly()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QString folder = path(QStringLiteral("history"));
    if (kind == u"file") {
        QVERIFY(TestData::writeFile(folder, "a user's file"));
    } else if (kind == u"parent") {
        // An ordinary file takes the place of the parent folder, so the history folder below it
        // cannot be created.
        QVERIFY(TestData::writeFile(path(QStringLiteral("data")), "a user's file"));
        folder = path(QStringLiteral("data/history"));
    } else if (kind == u"device") {
        folder = QStringLiteral("/dev/null");
    } else if (kind == u"read-only") {
        // Root writes into a folder whatever its mode says; a read-only mount stops it too.
        if (!mountTmpfs(folder, MS_RDONLY, "size=64k")) {
            QVERIFY(QDir().mkpath(folder));
            // Without root the folder's mode is enough to stop writing. Root who cannot mount has
            // neither means, so that case is skipped.
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
            if (::geteuid() == 0)
                QSKIP("root can write into a read-only folder and cannot mount one here");
        }
    } else if (kind == u"full") {
        if (!mountTmpfs(folder, 0, "size=16k"))
            QSKIP("needs root to mount a small tmpfs as a full disk");
        // Unbuffered, so that write() itself reports the full disk. With a buffer the bytes would
        // be accepted and the error would only turn up at a later flush.
        QFile filler(folder + QStringLiteral("/filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        while (filler.write(QByteArray(512, 'x')) > 0) {
        }
    }
    makeStore(folder);
    QSignalSpy unavailable(store.get(), &HistoryStore::unavailable);
    Failure failed;
    // The seeds differ, so no add can end early as unchanged. After the loop `failed` holds the
    // last failure, whose text has to give the reason as well.
    for (int i = 0; i < 3; ++i) {
        failed = store->add(QStringLiteral("COM3"), valuesFrom(i), Origin::ReadBack);
        QCOMPARE(failed.kind, Failure::Kind::HistoryUnavailable);
    }
    QVERIFY2(failed.detail.contains(reason), qPrintable(failed.detail));
    QCOMPARE(unavailable.size(), 1);
    QVERIFY(unavailable.first().first().toString().contains(reason));
    QVERIFY(store->list().entries.isEmpty());
    if (kind == u"file")
        QCOMPARE(TestData::fileContents(folder), QByteArray("a user's file"));
    // An add that runs out of space must not leave part of an entry or a temporary file behind.
    if (kind == u"full")
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("filler")});
}

void HistoryTest::addsInTheBackgroundInOrder()
{
    makeStore(path(QStringLiteral("history")));
    QList<Add> results;
    // With `this` as the context object, a signal from another thread is queued and the lambda
    // runs in the test's own thread. The list therefore needs no lock, but it fills only while
    // events are processed.
    connect(store.get(), &HistoryStore::addFinished, this,
            [&results](const Failure &failure, bool isNew) {
                results.append(addResult(failure, isNew));
            });
    for (int seed : {1, 1, 2, 2, 1})
        store->addInBackground(QStringLiteral("COM3"), valuesFrom(seed), Origin::ReadBack);
    using R = Add;
    // Keeps processing events until the five results are there or the time is up. The parentheses
    // around the list keep the macro from splitting it at its commas.
    QTRY_COMPARE(results, (QList<R>{R::Added, R::Unchanged, R::Added, R::Unchanged, R::Added}));
    QCOMPARE(store->list().entries.size(), 3);

    // A history that cannot be written is reported once, in the thread that listens.
    QVERIFY(TestData::writeFile(path(QStringLiteral("file")), "a user's file"));
    makeStore(path(QStringLiteral("file")));
    QStringList reasons;
    connect(store.get(), &HistoryStore::unavailable, this,
            [&reasons](const QString &reason) { reasons.append(reason); });
    for (int seed : {1, 2, 3})
        store->addInBackground(QStringLiteral("COM3"), valuesFrom(seed), Origin::ReadBack);
    // Waits for the work itself, not for its signals. Those may still be queued, which is why the
    // next line goes on processing events.
    store->waitForBackgroundWork();
    QTRY_COMPARE(reasons.size(), 1);
    QVERIFY(reasons.first().contains(u"not a folder"));
    // Gives a second report that might still be queued the chance to arrive before the count is
    // checked again.
    QCoreApplication::processEvents();
    QCOMPARE(reasons.size(), 1);
}

void HistoryTest::concurrentAddsKeepEveryEntry_data()
{
    QTest::addColumn<int>("processes");
    QTest::addColumn<bool>("sameMoment");
    // Adds one more writer with a port of its own: the test's process, which goes through
    // addInBackground() while the helpers run.
    QTest::addColumn<bool>("windowToo");
    QTest::newRow("four programs") << 4 << false << false;
    QTest::newRow("four programs, all in the same millisecond") << 4 << true << false;
    QTest::newRow("three programs and the window's store") << 3 << false << true;
}

// Four gimbal-cli loops on four controllers, one data folder: every add is kept.
void HistoryTest::concurrentAddsKeepEveryEntry()
{
    QFETCH(int, processes);
    QFETCH(bool, sameMoment);
    QFETCH(bool, windowToo);
    constexpr int Adds = 60;
    const QString folder = path(QStringLiteral("history"));
    std::vector<std::unique_ptr<QProcess>> adders;
    for (int i = 0; i < processes; ++i) {
        auto adder = std::make_unique<QProcess>();
        // Each helper gets a port of its own. Entries are compared with the newest of the same
        // port, so one helper's values cannot turn another's into "unchanged".
        QStringList arguments = {folder, QStringLiteral("ttyUSB%1").arg(i), QString::number(Adds)};
        if (sameMoment)
            arguments.append(QStringLiteral("--same-moment"));
        adder->start(QStringLiteral(HISTORY_ADDER_PATH), arguments);
        QVERIFY(adder->waitForStarted());
        adders.push_back(std::move(adder));
    }
    // All start together once every one is ready.
    for (auto &adder : adders)
        adder->write("go\n");
    int windowAdded = 0;
    if (windowToo) {
        makeStore(folder);
        // Connected before the first add, so that no result is missed. The bool is added to the
        // int as 0 or 1, which counts the entries that were really new.
        connect(store.get(), &HistoryStore::addFinished, this,
                [&windowAdded](const Failure &failure, bool isNew) {
                    windowAdded += addResult(failure, isNew) == Add::Added;
                });
        // Replaces the stepping clock from makeStore() with the real time. It has to be set before
        // the loop, since the adds may begin in the background at once.
        store->setClock([] { return QDateTime::currentDateTimeUtc(); });
        for (int i = 0; i < Adds; ++i)
            store->addInBackground(QStringLiteral("ttyACM0"), valuesFrom(i), Origin::ReadBack);
    }
    for (auto &adder : adders) {
        // The two minutes are only an upper bound, so that a helper that hangs fails the test
        // instead of blocking it.
        QVERIFY(adder->waitForFinished(120000));
        QCOMPARE(adder->exitCode(), 0);
        QCOMPARE(adder->readAllStandardOutput().trimmed(), QByteArray::number(Adds));
    }
    if (windowToo) {
        // When the work is done the last addFinished signals may still be queued, so the count is
        // waited for and not just compared.
        store->waitForBackgroundWork();
        QTRY_COMPARE(windowAdded, Adds);
    }
    // Each row comes to 240 entries: four helpers with 60 each, or three helpers and the window's
    // store.
    const int expected = (processes + (windowToo ? 1 : 0)) * Adds;
    const HistoryStore::Listing listing = HistoryStore(folder).list();
    QVERIFY2(listing.notes.isEmpty(), qPrintable(listing.notes.join(u'\n')));
    QCOMPARE(listing.entries.size(), expected);
    // Two entries with the same id would fall together in the set and make it smaller than
    // expected. The count of files below also shows that no temporary file is left.
    QSet<QString> ids;
    for (const HistoryEntry &entry : listing.entries)
        ids.insert(entry.id);
    QCOMPARE(ids.size(), expected);
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), expected);
}

// createComplete() refuses a name that exists, keeps the old contents and leaves no second file
// beside it. The fresh name afterwards shows that the same folder can be written to, so the
// refusal came from the name.
void HistoryTest::aTakenNameIsNeverReplaced()
{
    const QString name = path(QStringLiteral("taken.json"));
    QVERIFY(TestData::writeFile(name, "another program's entry"));
    QCOMPARE(ProfileFile::createComplete(name, "{}").kind, Failure::Kind::NameTaken);
    QCOMPARE(TestData::fileContents(name), QByteArray("another program's entry"));
    QCOMPARE(QDir(scratch->path()).entryList(QDir::Files),
             QStringList{QStringLiteral("taken.json")});
    const QString fresh = path(QStringLiteral("fresh.json"));
    const Failure created = ProfileFile::createComplete(fresh, "{}");
    QVERIFY2(!created, qPrintable(created.detail));
    QCOMPARE(TestData::fileContents(fresh), QByteArray("{}"));
}

void HistoryTest::entriesHaveIdsAndEarlierVersionsAreRead()
{
    const QString folder = path(QStringLiteral("history"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeEntry(folder, startOfTest().addSecs(-60), QStringLiteral("/dev/ttyUSB0"),
                       valuesInRange(1), 1));
    makeStore(folder);
    QCOMPARE(added(*store, QStringLiteral("ttyUSB0"), valuesInRange(2), Origin::CliRead),
             Add::Added);
    const HistoryStore::Listing listing = store->list();
    QVERIFY(listing.notes.isEmpty());
    QCOMPARE(listing.entries.size(), 2);
    const HistoryEntry newest = listing.entries.first();
    const HistoryEntry older = listing.entries.last();
    // The id is the file's name without ".json", here the time 20:59:00 and the second part that
    // writeEntry() gives to each file.
    QCOMPARE(older.id, QStringLiteral("20261215T205900000Z-00001"));
    // The newest's name: its own time, then a part of its own.
    QVERIFY2(newest.id.startsWith(QStringLiteral("20261215T210001000Z-")), qPrintable(newest.id));
    QVERIFY(HistoryStore::isEntryId(newest.id));
    QCOMPARE(newest.fileName, folder + u'/' + newest.id + QStringLiteral(".json"));
    // A version 1 entry's port is the device's one name too.
    QCOMPARE(older.port, QStringLiteral("ttyUSB0"));
    // New entries are written as version 3, although an entry of version 1 lies in the same
    // folder.
    QVERIFY(TestData::fileContents(newest.fileName).contains("\"version\": 3"));
    const Result<HistoryEntry> found = store->entry(older.id);
    QVERIFY2(found, qPrintable(found.failure().detail));
    QVERIFY(found->values == valuesInRange(1));
    // Four kinds of wrong id: one that leads through another folder, one without its second part,
    // one of the right form that has no file, and an empty one. Each has to give NoSuchEntry and a
    // text that explains it.
    for (const QString &notAnId :
         {QStringLiteral("../history/x"), QStringLiteral("20261215T205900000Z-"),
          QStringLiteral("20261215T205900000Z-00002"), QString()}) {
        const Result<HistoryEntry> none = store->entry(notAnId);
        QVERIFY(!none);
        QCOMPARE(none.failure().kind, Failure::Kind::NoSuchEntry);
        QVERIFY(!none.failure().detail.isEmpty());
    }
}

// A clock that was once ahead left entries dated next year: they are listed, last, and what is
// read now is still the newest.
void HistoryTest::futureEntriesAreListedButNotNewest()
{
    const QString folder = path(QStringLiteral("history"));
    QVERIFY(QDir().mkpath(folder));
    // Three entries dated a year ahead, with seeds 10, 11 and 12. The last is the one that an add
    // further down repeats.
    for (int i = 0; i < 3; ++i)
        QVERIFY(writeEntry(folder, startOfTest().addDays(365).addSecs(i), QStringLiteral("ttyUSB0"),
                           valuesInRange(10 + i)));
    // Just inside the margin is not in the future.
    QVERIFY(writeEntry(folder, startOfTest().addSecs(HistoryEntry::FutureMarginSeconds - 60),
                       QStringLiteral("ttyUSB1"), valuesInRange(20)));
    makeStore(folder);
    QCOMPARE(added(*store, QStringLiteral("ttyUSB0"), valuesInRange(5), Origin::ReadBack),
             Add::Added);
    // The same values again: the newest for the port is the one just written.
    QCOMPARE(added(*store, QStringLiteral("ttyUSB0"), valuesInRange(5), Origin::ReadBack),
             Add::Unchanged);
    // Seed 12 is also what the latest entry dated next year holds for this port. That the add
    // still counts as new shows that such entries are not what a reading is compared with.
    QCOMPARE(added(*store, QStringLiteral("ttyUSB0"), valuesInRange(12), Origin::ReadBack),
             Add::Added);

    const HistoryStore::Listing listing = store->list();
    const QDateTime now = store->currentTime();
    // Three from next year, one just inside the margin and two that were added; the repeated
    // reading in between left no file.
    QCOMPARE(listing.entries.size(), 6);
    // This entry is dated ahead of the two just added but within the margin, so it takes part in
    // the normal order and comes first.
    QCOMPARE(listing.entries.at(0).port, QStringLiteral("ttyUSB1"));
    QVERIFY(!listing.entries.at(0).isDatedInFuture(now));
    QVERIFY(listing.entries.at(1).values == valuesInRange(12));
    QVERIFY(listing.entries.at(2).values == valuesInRange(5));
    // The entries from the future come after the others but are still newest first among
    // themselves, so indexes 3, 4 and 5 hold seeds 12, 11 and 10.
    for (int i = 3; i < 6; ++i) {
        QVERIFY(listing.entries.at(i).isDatedInFuture(now));
        QVERIFY(listing.entries.at(i).values == valuesInRange(12 - (i - 3)));
    }
    QCOMPARE(store->newest()->port, QStringLiteral("ttyUSB1"));
    const QList<QFileInfo> files = store->entryFilesNewestFirst();
    QCOMPARE(files.size(), 6);
    QVERIFY(files.last().fileName().startsWith(u"20271215T210000000Z"));
}

void HistoryTest::futureEntriesStayOutOfPruning()
{
    const QString folder = path(QStringLiteral("history"));
    makeStore(folder);
    QVERIFY(QDir().mkpath(folder));
    for (int i = 0; i < HistoryStore::MaxEntries; ++i)
        QVERIFY(writeEntry(folder, startOfTest().addSecs(-HistoryStore::MaxEntries + i),
                           QStringLiteral("ttyUSB0"), valuesFrom(i)));
    // These come on top of a history that is already full. They use seeds from 7000 on, so they
    // can be told from the rest in the listing.
    for (int i = 0; i < 5; ++i)
        QVERIFY(writeEntry(folder, startOfTest().addYears(1).addSecs(i), QStringLiteral("ttyUSB0"),
                           valuesFrom(7000 + i)));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(added(*store, QStringLiteral("ttyUSB0"), valuesFrom(5000 + i), Origin::ReadBack),
                 Add::Added);
    const HistoryStore::Listing listing = store->list();
    // The entries dated in the future neither count towards the limit nor get removed for it.
    // Three ordinary entries came and three went, which leaves the limit plus five.
    QCOMPARE(listing.entries.size(), HistoryStore::MaxEntries + 5);
    QVERIFY(listing.entries.first().values == valuesFrom(5002));
    // The three oldest went; the five dated in the future stayed, last.
    QVERIFY(listing.entries.at(HistoryStore::MaxEntries - 1).values == valuesFrom(3));
    QVERIFY(listing.entries.last().values == valuesFrom(7000));
}

void HistoryTest::oneHistoryPerDevice_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("listed");
    QTest::newRow("name and path")
        << QStringLiteral("ttyUSB7") << QStringLiteral("/dev/ttyUSB7") << QStringLiteral("ttyUSB7");
    QTest::newRow("pts/N and /dev/pts/N")
        << QStringLiteral("pts") << QStringLiteral("/dev/pts") << QStringLiteral("pts");
    QTest::newRow("a link to the device")
        << QStringLiteral("/dev/pts") << QStringLiteral("link") << QStringLiteral("pts");
}

void HistoryTest::oneHistoryPerDevice()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, listed);
    // A pseudo-terminal stands for a device that is present.
    int controller = -1, device = -1;
    // openpty() writes the path of the device end here, for example /dev/pts/4.
    char name[64] = {};
    QCOMPARE(::openpty(&controller, &device, name, nullptr, nullptr), 0);
    // A failed check returns from the function at once, so both ends are closed by a guard and not
    // at the end of the code.
    const auto closeTerminal = qScopeGuard([&] {
        ::close(controller);
        ::close(device);
    });
    const QString devicePath = QString::fromLatin1(name);
    const QString link = path(QStringLiteral("usb-gimbal-if00"));
    QVERIFY(QFile::link(devicePath, link));
    // Turns a word from the table into the real name. Cutting five characters drops "/dev/", so
    // /dev/pts/4 becomes pts/4.
    const auto spelled = [&](const QString &given) {
        if (given == u"pts")
            return devicePath.mid(5);
        if (given == u"/dev/pts")
            return devicePath;
        if (given == u"link")
            return link;
        return given;
    };
    if (listed == u"pts")
        listed = devicePath.mid(5);
    makeStore(path(QStringLiteral("history")));
    QCOMPARE(added(*store, spelled(first), valuesInRange(1), Origin::ReadBack), Add::Added);
    // The same values under the second spelling are no change, which can only be so if both
    // spellings lead to one history. The next add shows that a real change is still kept under
    // that spelling.
    QCOMPARE(added(*store, spelled(second), valuesInRange(1), Origin::CliRead), Add::Unchanged);
    QCOMPARE(added(*store, spelled(second), valuesInRange(2), Origin::CliRead), Add::Added);
    const HistoryStore::Listing listing = store->list();
    QCOMPARE(listing.entries.size(), 2);
    QCOMPARE(listing.entries.at(0).port, listed);
    QCOMPARE(listing.entries.at(1).port, listed);
    QCOMPARE(store->newest()->port, listed);
}

void HistoryTest::unusableEntriesAreNamed_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<int>("position");
    QTest::addColumn<qint32>("value");
    QTest::addColumn<QString>("reason");
    QTest::newRow("usable") << QStringLiteral("ttyUSB0") << 3 << 18000 << QString();
    QTest::newRow("power beyond its range")
        << QStringLiteral("ttyUSB0") << 6 << 2147483647
        << QStringLiteral("maxPWMmotorPitch 2147483647 is out of range (0 to 255)");
    QTest::newRow("negative gyroscope weight")
        << QStringLiteral("COM3") << 14 << -5
        << QStringLiteral("accTimeConstant -5 is out of range (0 to 50)");
    QTest::newRow("a disk") << QStringLiteral("/dev/sda") << 3 << 18000
                            << QStringLiteral("its port sda is no serial port");
    QTest::newRow("the null device") << QStringLiteral("/dev/null") << 3 << 18000
                                     << QStringLiteral("its port null is no serial port");
    QTest::newRow("a virtual console") << QStringLiteral("tty1") << 3 << 18000
                                       << QStringLiteral("its port tty1 is no serial port");
}

// An entry that cannot be used is still listed, so that it can be shown with its reason. An empty
// reason means that it can be used.
void HistoryTest::unusableEntriesAreNamed()
{
    QFETCH(QString, port);
    QFETCH(int, position);
    QFETCH(qint32, value);
    QFETCH(QString, reason);
    const QString folder = path(QStringLiteral("history"));
    QVERIFY(QDir().mkpath(folder));
    // Seed 18 already gives 18000 at position 3, so rows that name this position and value change
    // nothing, and only the port can make their entry unusable.
    WireValues values = valuesInRange(18);
    values[position] = value;
    QVERIFY(writeEntry(folder, startOfTest(), port, values));
    const HistoryStore::Listing listing = HistoryStore(folder).list();
    QCOMPARE(listing.entries.size(), 1);
    QCOMPARE(listing.entries.first().unusableReason(), reason);
}

void HistoryTest::writesAreAlwaysKept_data()
{
    // Each step: the origin's key and a seed for the values.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QList<Add>>("expected");
    using R = Add;
    QTest::newRow("a write of what was read, then the same read back")
        << QStringList{QStringLiteral("read-back:1"), QStringLiteral("written-to-flash:1"),
                       QStringLiteral("read-back:1")}
        << QList<R>{R::Added, R::Added, R::Unchanged};
    // A write is not compared with the entry before it, unlike a read-back, so both are kept.
    QTest::newRow("two writes of the same values")
        << QStringList{QStringLiteral("written-to-flash:1"), QStringLiteral("written-to-flash:1")}
        << QList<R>{R::Added, R::Added};
    QTest::newRow("a write of values sent but not read back yet")
        << QStringList{QStringLiteral("read-back:1"), QStringLiteral("written-to-flash:2"),
                       QStringLiteral("read-back:2")}
        << QList<R>{R::Added, R::Added, R::Unchanged};
    // The last reading equals the first entry but not the write between them. The comparison is
    // with the newest entry only, so it is kept as a change.
    QTest::newRow("a read-back that is not what was written")
        << QStringList{QStringLiteral("read-back:1"), QStringLiteral("written-to-flash:2"),
                       QStringLiteral("read-back:1")}
        << QList<R>{R::Added, R::Added, R::Added};
    QTest::newRow("a change after the write")
        << QStringList{QStringLiteral("written-to-flash:1"), QStringLiteral("read-back:2"),
                       QStringLiteral("read-back:2")}
        << QList<R>{R::Added, R::Added, R::Unchanged};
}

// A write marks the history even when nothing changed; what is read back after it is compared
// with what was written, so the same values read back are no change and are not listed as one.
void HistoryTest::writesAreAlwaysKept()
{
    QFETCH(QStringList, steps);
    QFETCH(QList<Add>, expected);
    makeStore(path(QStringLiteral("history")));
    QList<Add> results;
    QList<Origin> kept;
    for (const QString &step : steps) {
        const QStringList parts = step.split(u':');
        const auto origin = HistoryEntry::originFromKey(parts[0]);
        // A mistyped key in the table stops the test here, before the empty result is used on the
        // next line.
        QVERIFY(origin);
        results.append(
            added(*store, QStringLiteral("ttyUSB0"), valuesFrom(parts[1].toInt()), *origin));
        // Put in front because the listing runs from newest to oldest; the two lists can then be
        // compared directly.
        if (results.last() == Add::Added)
            kept.prepend(*origin);
    }
    QCOMPARE(results, expected);
    const HistoryStore::Listing listing = HistoryStore(store->folder()).list();
    QList<Origin> listed;
    for (const HistoryEntry &entry : listing.entries)
        listed.append(entry.origin);
    QCOMPARE(listed, kept);
    // No read-back is listed with the same values as the entry before it.
    for (qsizetype i = 0; i + 1 < listing.entries.size(); ++i) {
        if (listing.entries.at(i).origin == Origin::ReadBack)
            QVERIFY(listing.entries.at(i).values != listing.entries.at(i + 1).values);
    }
    QCOMPARE(HistoryEntry::originText(Origin::Written), QStringLiteral("written to flash"));
}

void HistoryTest::notesAreReadByVersion_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("note");
    // Part of the reason when the file has to be refused; empty when it has to be read.
    QTest::addColumn<QString>("refusal");
    QTest::newRow("version 1: no note, the port as given")
        << entryJson(1, "/dev/ttyUSB0") << QString() << QString();
    QTest::newRow("version 2: no note") << entryJson(2, "ttyUSB0") << QString() << QString();
    // A key version 2 never had is no note of its.
    QTest::newRow("version 2 with a note key")
        << entryJson(2, "ttyUSB0", R"("note": "not of version 2", )") << QString() << QString();
    QTest::newRow("version 3 without a note") << entryJson(3, "ttyUSB0") << QString() << QString();
    // The note is given as UTF-8 bytes and with escaped quotes, and has to come back as the plain
    // characters.
    QTest::newRow("version 3 with a note")
        << entryJson(3, "ttyUSB0", "\"note\": \"smooth, \\\"quiet\\\" \xe9\xa1\xba\xe6\xbb\x91\", ")
        << QStringLiteral("smooth, \"quiet\" 顺滑") << QString();
    // In a raw string the backslash and the n stay two characters, so the file holds valid JSON.
    // The line break appears only when the JSON is read, and that is what the check has to find.
    QTest::newRow("version 3, a note of two lines")
        << entryJson(3, "ttyUSB0", R"("note": "one\ntwo", )") << QString()
        << QStringLiteral("one line of plain text, without U+000A");
    QTest::newRow("version 3, a note too long")
        << entryJson(3, "ttyUSB0", "\"note\": \"" + QByteArray(201, 'x') + "\", ") << QString()
        << QStringLiteral("at most 200 characters");
    QTest::newRow("version 3, a note that is no text")
        << entryJson(3, "ttyUSB0", R"("note": 12, )") << QString()
        << QStringLiteral("its note is not text");
    QTest::newRow("version 4") << entryJson(4, "ttyUSB0") << QString()
                               << QStringLiteral("not a history entry of this version");
}

void HistoryTest::notesAreReadByVersion()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, note);
    QFETCH(QString, refusal);
    const QString folder = path(QStringLiteral("history"));
    QVERIFY(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/20261215T205900000Z-01abcd.json");
    QVERIFY(TestData::writeFile(file, json));
    const HistoryStore::Listing listing = HistoryStore(folder).list();
    // A refused file gives no entry and exactly one note with the reason. There is nothing further
    // to compare, so the test ends here.
    if (!refusal.isEmpty()) {
        QCOMPARE(listing.entries.size(), 0);
        QCOMPARE(listing.notes.size(), 1);
        QVERIFY2(listing.notes.first().contains(refusal), qPrintable(listing.notes.first()));
        return;
    }
    QVERIFY2(listing.notes.isEmpty(), qPrintable(listing.notes.join(u'\n')));
    QCOMPARE(listing.entries.size(), 1);
    const HistoryEntry &entry = listing.entries.first();
    QCOMPARE(entry.note, note);
    // The version 1 row gives the port as /dev/ttyUSB0, so this also checks that a path is read as
    // the short name.
    QCOMPARE(entry.port, QStringLiteral("ttyUSB0"));
    // Looks the position up by the parameter's name, so the check does not depend on a number
    // written out here.
    QCOMPARE(entry.values[findParameter("gyroRollKp")->reportPosition], 18000);
    QCOMPARE(entry.time, QDateTime(QDate(2026, 12, 15), QTime(20, 59), Qt::UTC));
}

void HistoryTest::notesArePlainAndShort_data()
{
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("problem");
    // An empty text stands for "no problem expected", and the test takes such rows as notes that
    // have to be accepted.
    const QString fine;
    QTest::newRow("none") << QString() << fine;
    QTest::newRow("a word") << QStringLiteral("smooth") << fine;
    QTest::newRow("punctuation") << QStringLiteral("buzzes at D 12, \"new\" camera; =1+2") << fine;
    QTest::newRow("Chinese") << QStringLiteral("新相机，D 12 时嗡嗡响") << fine;
    QTest::newRow("200 characters") << QString(200, u'x') << fine;
    QTest::newRow("200 Chinese characters") << QString(200, QChar(0x987A)) << fine;
    // Counted as characters, not as the halves UTF-16 keeps them in.
    QTest::newRow("200 emoji") << QStringLiteral("\U0001F3A5").repeated(200) << fine;
    QTest::newRow("201 characters")
        << QString(201, u'x') << QStringLiteral("at most 200 characters; this one has 201");
    QTest::newRow("a line break") << QStringLiteral("one\ntwo") << QStringLiteral("U+000A");
    QTest::newRow("a carriage return") << QStringLiteral("one\rtwo") << QStringLiteral("U+000D");
    QTest::newRow("a tab") << QStringLiteral("one\ttwo") << QStringLiteral("U+0009");
    QTest::newRow("an escape") << QStringLiteral("\x1b[31mred") << QStringLiteral("U+001B");
    QTest::newRow("a line separator") << QStringLiteral("one\u2028two") << QStringLiteral("U+2028");
    QTest::newRow("a direction override")
        << QStringLiteral("abc\u202Edef") << QStringLiteral("U+202E");
    QTest::newRow("a direction embedding")
        << QStringLiteral("abc\u202Bdef") << QStringLiteral("U+202B");
    QTest::newRow("a direction isolate")
        << QStringLiteral("abc\u2067def") << QStringLiteral("U+2067");
    QTest::newRow("a digit shape switch")
        << QStringLiteral("D \u206E12") << QStringLiteral("U+206E");
    QTest::newRow("an annotation that hides text")
        << QStringLiteral("D 12\uFFF9D 15\uFFFB") << QStringLiteral("U+FFF9");
    QTest::newRow("a delete") << QStringLiteral("D 12\x7f") << QStringLiteral("U+007F");
    QTest::newRow("a C1 control") << QStringLiteral("D \u009B12") << QStringLiteral("U+009B");
    // Half a pair cannot be written as an escape in the literal, so it is appended as a single
    // QChar.
    QTest::newRow("half a surrogate pair")
        << (QStringLiteral("D 12 ") + QChar(0xD83C)) << QStringLiteral("U+D83C");
    // Joiners and marks that ordinary text needs.
    QTest::newRow("an emoji sequence with a joiner")
        << QStringLiteral("tuned by \U0001F469\u200D\U0001F527") << fine;
    QTest::newRow("Persian with a non-joiner")
        << QStringLiteral("\u0645\u06CC\u200C\u0631\u0648\u062F") << fine;
    QTest::newRow("direction marks") << QStringLiteral("\u05D3 12\u200F \u200E\u061C") << fine;
    QTest::newRow("Thai with a zero-width space")
        << QStringLiteral("\u0E19\u0E34\u0E48\u0E07\u200B\u0E14\u0E35") << fine;
    QTest::newRow("a word joiner, a soft hyphen and a byte order mark")
        << QStringLiteral("D\u206012 cam\u00ADera \uFEFF") << fine;
    // Seven code points: a black flag, then invisible tag characters that spell the region and end
    // the sequence. They have to pass, although they cannot be seen on their own.
    QTest::newRow("the flag of Scotland")
        << QStringLiteral("\U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074"
                          "\U000E007F")
        << fine;
    // Each joined emoji is three code points, so 66 of them and two letters make 66 × 3 + 2 = 200,
    // just within the limit.
    QTest::newRow("200 code points in joined emoji")
        << QStringLiteral("\U0001F469\u200D\U0001F527").repeated(66) + QStringLiteral("xx") << fine;
    // 67 × 3 = 201, one too many, although far fewer symbols are seen on the screen. The limit
    // counts code points, not what looks like one character.
    QTest::newRow("201 code points in joined emoji")
        << QStringLiteral("\U0001F469\u200D\U0001F527").repeated(67)
        << QStringLiteral("this one has 201");
}

void HistoryTest::notesArePlainAndShort()
{
    QFETCH(QString, note);
    QFETCH(QString, problem);
    const QString found = HistoryEntry::noteProblem(note);
    if (problem.isEmpty())
        QVERIFY2(found.isEmpty(), qPrintable(found));
    else
        QVERIFY2(found.contains(problem), qPrintable(found));
}

// A note is the entry's file replaced whole: same name, time, port, origin and values, and
// nothing left beside it.
void HistoryTest::aNoteReplacesTheEntryWhole()
{
    const QString folder = path(QStringLiteral("history"));
    QVERIFY(QDir().mkpath(folder));
    const QString earlier = QStringLiteral("20261215T205900000Z-00001");
    QVERIFY(TestData::writeFile(folder + u'/' + earlier + QStringLiteral(".json"),
                                entryJson(1, "/dev/ttyUSB0")));
    makeStore(folder);
    QCOMPARE(added(*store, QStringLiteral("ttyUSB0"), valuesInRange(2), Origin::Written),
             Add::Added);
    const HistoryEntry newest = store->list().entries.first();

    // The blanks around the note are dropped, as the comparison further down shows. Comparing the
    // failure's text with an empty one makes a failed check print the reason.
    QCOMPARE(store->setNote(newest.id, QStringLiteral("  smooth, \"quiet\" 顺滑  ")).detail,
             QString());
    QCOMPARE(store->setNote(earlier, QStringLiteral("the first")).detail, QString());
    const HistoryStore::Listing listing = HistoryStore(folder).list();
    QVERIFY(listing.notes.isEmpty());
    QCOMPARE(listing.entries.size(), 2);
    const HistoryEntry noted = listing.entries.first();
    QCOMPARE(noted.id, newest.id);
    QCOMPARE(noted.time, newest.time);
    QCOMPARE(noted.port, newest.port);
    QCOMPARE(noted.origin, Origin::Written);
    QVERIFY(noted.values == newest.values);
    QCOMPARE(noted.note, QStringLiteral("smooth, \"quiet\" 顺滑"));
    // An entry of version 1 becomes the first version with notes; its port stays as written,
    // and is read as the device's one name as before.
    QCOMPARE(listing.entries.last().note, QStringLiteral("the first"));
    QCOMPARE(listing.entries.last().port, QStringLiteral("ttyUSB0"));
    // Read as raw text, because the listing shows the port under its short name and would hide
    // whether the file still has the path.
    const QByteArray rewritten =
        TestData::fileContents(folder + u'/' + earlier + QStringLiteral(".json"));
    QVERIFY(rewritten.contains("\"version\": 3"));
    QVERIFY2(rewritten.contains("\"port\": \"/dev/ttyUSB0\""), rewritten.constData());
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 2);
    // A note changes nothing about what a new read-back is compared with.
    QCOMPARE(added(*store, QStringLiteral("ttyUSB0"), valuesInRange(2), Origin::ReadBack),
             Add::Unchanged);

    // Refused notes and unknown entries leave every file as it was.
    const QByteArray before = TestData::fileContents(noted.fileName);
    QCOMPARE(store->setNote(noted.id, QStringLiteral("one\ntwo")).kind,
             Failure::Kind::ProfileInvalid);
    QCOMPARE(store->setNote(noted.id, QString(201, u'x')).kind, Failure::Kind::ProfileInvalid);
    // This id has the right form but no file, and the one after it has the wrong form. setNote()
    // answers both with ProfileUnreadable, whereas entry() gives NoSuchEntry for an id it does not
    // find.
    QCOMPARE(store->setNote(QStringLiteral("20261215T205900000Z-zzzz99"), QStringLiteral("x")).kind,
             Failure::Kind::ProfileUnreadable);
    QCOMPARE(store->setNote(QStringLiteral("../x"), QStringLiteral("x")).kind,
             Failure::Kind::ProfileUnreadable);
    QCOMPARE(TestData::fileContents(noted.fileName), before);

    // An empty note removes it, and the file has no note left.
    QCOMPARE(store->setNote(noted.id, QStringLiteral("   ")).detail, QString());
    QVERIFY(!TestData::fileContents(noted.fileName).contains("\"note\""));
    const Result<HistoryEntry> removed = HistoryStore(folder).entry(noted.id);
    QVERIFY2(removed, qPrintable(removed.failure().detail));
    QCOMPARE(removed->note, QString());
}

void HistoryTest::aNoteChangesNothingElse_data()
{
    QTest::addColumn<int>("version");
    // "link": a link to a pseudo-terminal; "path": the pseudo-terminal's /dev path.
    QTest::addColumn<QString>("port");
    QTest::addColumn<QByteArray>("more");
    QTest::newRow("version 1, a device path") << 1 << QStringLiteral("path") << QByteArray();
    QTest::newRow("version 1, a link to the device") << 1 << QStringLiteral("link") << QByteArray();
    QTest::newRow("version 1, a device not present")
        << 1 << QStringLiteral("/dev/ttyUSB9") << QByteArray();
    QTest::newRow("version 2") << 2 << QStringLiteral("ttyUSB0") << QByteArray();
    QTest::newRow("version 3 with a note")
        << 3 << QStringLiteral("ttyUSB0") << QByteArray(R"("note": "the old one", )");
    // The reader does not use this key. It has to be in the file after the note is set all the
    // same, so setNote() cannot simply write out the entry as it was read.
    QTest::newRow("version 3, a key of a later program")
        << 3 << QStringLiteral("ttyUSB0") << QByteArray(R"("camera": "new", )");
}

// A note is the user's remark, not a rewrite: the port as it was written (a link is not
// replaced by what it points to today), the time, the origin, the values and any other key stay.
void HistoryTest::aNoteChangesNothingElse()
{
    QFETCH(int, version);
    QFETCH(QString, port);
    QFETCH(QByteArray, more);
    int controller = -1, device = -1;
    char name[64] = {};
    QCOMPARE(::openpty(&controller, &device, name, nullptr, nullptr), 0);
    const auto closeTerminal = qScopeGuard([&] {
        ::close(controller);
        ::close(device);
    });
    const QString devicePath = QString::fromLatin1(name);
    const QString link = path(QStringLiteral("usb-gimbal-if00"));
    QVERIFY(QFile::link(devicePath, link));
    // The words "link" and "path" stand for names that exist only while the test runs; another
    // port is written as given.
    const QString written = port == u"link" ? link : port == u"path" ? devicePath : port;
    const QString folder = path(QStringLiteral("history"));
    QVERIFY(QDir().mkpath(folder));
    const QString id = QStringLiteral("20261215T205900000Z-00001");
    const QString file = folder + u'/' + id + QStringLiteral(".json");
    QVERIFY(TestData::writeFile(file, entryJson(version, written.toUtf8(), more)));
    const QJsonObject before = QJsonDocument::fromJson(TestData::fileContents(file)).object();
    makeStore(folder);
    // The port as the store shows it, which can differ from the text in the file. Both are
    // compared after the note is set: the text here has to stay, and so does the name shown.
    const QString listedBefore = store->entry(id)->port;

    QCOMPARE(store->setNote(id, QStringLiteral("smooth \U0001F469\u200D\U0001F527")).detail,
             QString());
    QJsonObject after = QJsonDocument::fromJson(TestData::fileContents(file)).object();
    QCOMPARE(after.value(QStringLiteral("note")).toString(),
             QStringLiteral("smooth \U0001F469\u200D\U0001F527"));
    // A file of version 1 or 2 is raised to the first version that knows notes, and one of version
    // 3 keeps its number.
    QCOMPARE(after.value(QStringLiteral("version")).toInt(),
             std::max(version, HistoryEntry::FirstVersionWithNotes));
    QCOMPARE(after.value(QStringLiteral("port")).toString(), written);
    QJsonObject expected = before;
    // Only these two keys may change. With them taken out on both sides the rest is compared as a
    // whole, so a key that was lost, added or altered makes the test fail.
    for (const QString &key : {QStringLiteral("note"), QStringLiteral("version")}) {
        after.remove(key);
        expected.remove(key);
    }
    QCOMPARE(after, expected);
    // Listed as before, on the same board.
    const Result<HistoryEntry> listed = store->entry(id);
    QVERIFY2(listed, qPrintable(listed.failure().detail));
    QCOMPARE(listed->port, listedBefore);
    QCOMPARE(listed->note, QStringLiteral("smooth \U0001F469\u200D\U0001F527"));
}

void HistoryTest::theLimitIsSaid_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("inFuture");
    QTest::addColumn<QString>("notice");
    QTest::newRow("below the limit") << HistoryStore::MaxEntries - 1 << 0 << QString();
    QTest::newRow("below it, with entries dated in the future")
        << HistoryStore::MaxEntries - 1 << 3 << QString();
    QTest::newRow("at the limit") << HistoryStore::MaxEntries << 0
                                  << QStringLiteral("keeps only the newest 1,000 entries");
    // 5 × 1,000 entries, more than adding through the store leaves behind, so the notice names
    // both the number found and the number kept.
    QTest::newRow("beyond it, as a copied folder")
        << 5 * HistoryStore::MaxEntries << 0
        << QStringLiteral("holds 5,000 entries but keeps only the newest 1,000");
}

// Pruning is no surprise: where the history is shown, it says that only the newest are kept.
void HistoryTest::theLimitIsSaid()
{
    QFETCH(int, entries);
    QFETCH(int, inFuture);
    QFETCH(QString, notice);
    // The notice writes its numbers in the default locale, and the expected "1,000" needs the
    // comma of US English. The guard sets the C locale again even when a check ends the test
    // early.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const auto resetLocale = qScopeGuard([] { QLocale::setDefault(QLocale::c()); });
    // No files are made under /h. The answers come from the names alone, which keeps the row with
    // 5,000 entries quick.
    QList<QFileInfo> files;
    for (int i = 0; i < inFuture; ++i)
        files.append(QFileInfo(QStringLiteral("/h/20281215T210000000Z-0%1abcd.json").arg(i)));
    for (int i = 0; i < entries; ++i)
        files.append(
            QFileInfo(QStringLiteral("/h/%1-01abcd.json")
                          .arg(startOfTest().addSecs(-i).toString(u"yyyyMMdd'T'HHmmsszzz'Z'"))));
    // Entries dated in the future are not counted: with 999 ordinary ones and three of those the
    // result is 999, so no notice appears.
    const qsizetype counted = HistoryStore::countedEntries(files, startOfTest());
    QCOMPARE(counted, entries);
    const QString said = HistoryStore::limitNotice(counted);
    if (notice.isEmpty())
        QCOMPARE(said, QString());
    else
        QVERIFY2(said.contains(notice), qPrintable(said));
}

// Programs that add while this one notes: every entry added is there, every note is the last
// one given, and no reader ever meets a half-written entry.
void HistoryTest::notesAndParallelAddsKeepEverything()
{
    constexpr int Adders = 3;
    constexpr int Adds = 60;
    constexpr int Noted = 10;
    const QString folder = path(QStringLiteral("history"));
    makeStore(folder);
    // These ten are the entries that get notes. They have a port that no helper uses, so they can
    // be told from the added ones at the end.
    for (int i = 0; i < Noted; ++i)
        QCOMPARE(added(*store, QStringLiteral("ttyACM0"), valuesFrom(i), Origin::ReadBack),
                 Add::Added);
    QStringList ids;
    for (const HistoryEntry &entry : store->list().entries)
        ids.append(entry.id);
    std::vector<std::unique_ptr<QProcess>> adders;
    for (int i = 0; i < Adders; ++i) {
        auto adder = std::make_unique<QProcess>();
        adder->start(QStringLiteral(HISTORY_ADDER_PATH),
                     {folder, QStringLiteral("ttyUSB%1").arg(i), QString::number(Adds)});
        QVERIFY(adder->waitForStarted());
        adders.push_back(std::move(adder));
    }
    for (auto &adder : adders)
        adder->write("go\n");
    const auto running = [&adders] {
        return std::any_of(adders.begin(), adders.end(), [](const auto &adder) {
            return adder->state() != QProcess::NotRunning;
        });
    };
    // Round after round while they add, and at least a few after.
    int round = 0;
    // Ends the loop after two minutes even if a helper hangs; the checks after it then report
    // that.
    const QDeadlineTimer backstop(120000);
    // At least five rounds are made, 0 to 4, even if the helpers are done sooner.
    for (; round < 5 || (running() && !backstop.hasExpired()); ++round) {
        for (const QString &id : std::as_const(ids))
            QCOMPARE(store->setNote(id, QStringLiteral("round %1, 顺滑").arg(round)).detail,
                     QString());
        // A new store reads the folder in the middle of the adding. An entry caught half written
        // would show up here as a note about an unreadable file.
        const HistoryStore::Listing seen = HistoryStore(folder).list();
        QVERIFY2(seen.notes.isEmpty(), qPrintable(seen.notes.join(u'\n')));
        // QProcess learns that a helper has ended through the event loop. Without this call
        // running() could go on answering true until the time is up.
        QCoreApplication::processEvents();
    }
    for (auto &adder : adders) {
        // The state is asked first because waitForFinished() returns false for a process that has
        // already ended.
        QVERIFY(adder->state() == QProcess::NotRunning || adder->waitForFinished(120000));
        QCOMPARE(adder->exitCode(), 0);
        QCOMPARE(adder->readAllStandardOutput().trimmed(), QByteArray::number(Adds));
    }
    const HistoryStore::Listing listing = HistoryStore(folder).list();
    QVERIFY2(listing.notes.isEmpty(), qPrintable(listing.notes.join(u'\n')));
    // 10 + 3 × 60 = 190 entries: setting notes neither adds an entry nor loses one.
    QCOMPARE(listing.entries.size(), Noted + Adders * Adds);
    int noted = 0;
    for (const HistoryEntry &entry : listing.entries) {
        if (entry.port == u"ttyACM0") {
            // The loop raises `round` once more after its last pass, so the last note written
            // carries round - 1.
            QCOMPARE(entry.note, QStringLiteral("round %1, 顺滑").arg(round - 1));
            ++noted;
        } else {
            QVERIFY(entry.note.isEmpty());
        }
    }
    QCOMPARE(noted, Noted);
    // Counts hidden-from-view leftovers by comparison: one file per listed entry means that no
    // temporary file or other extra remains.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(),
             listing.entries.size());
}

// Runs with a QCoreApplication, which provides the event loop that the queued signals and QProcess
// need, and requires no display.
QTEST_GUILESS_MAIN(HistoryTest)
#include "tst_history.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
#include "historystore.h"
#include "testdata.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Protocol;
using Origin = HistoryEntry::Origin;

namespace {

WireValues valuesFrom(qint32 seed)
{
    WireValues values{};
    for (int position = 0; position < ParameterCount; ++position)
        values[position] = seed * 100 + position;
    return values;
}

QDateTime startOfTest()
{
    return QDateTime(QDate(2026, 12, 15), QTime(21, 0), Qt::UTC);
}

} // namespace

class HistoryTest : public QObject
{
    Q_OBJECT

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

private:
    QString path(const QString &name) const { return scratch->filePath(name); }
    HistoryStore *makeStore(const QString &folder);
    bool mountTmpfs(const QString &folder, unsigned long flags, const char *options);

    std::unique_ptr<QTemporaryDir> scratch;
    std::unique_ptr<HistoryStore> store;
    QDateTime clock;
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
    store.reset();
    for (const QString &mountPoint : std::as_const(mounts))
        ::umount2(QFile::encodeName(mountPoint).constData(), MNT_DETACH);
    mounts.clear();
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
    mounts.append(folder);
    return true;
}

void HistoryTest::entryRoundTrips()
{
    HistoryEntry entry;
    entry.time = QDateTime(QDate(2026, 12, 15), QTime(22, 20, 16, 123), Qt::UTC);
    entry.port = QStringLiteral("/dev/ttyUSB0");
    entry.values = valuesFrom(-7);
    entry.origin = Origin::BeforeLoad;
    QString error;
    const auto back = HistoryEntry::fromJson(entry.toJson(), &error);
    QVERIFY2(back, qPrintable(error));
    QCOMPARE(back->time, entry.time);
    QCOMPARE(back->time.timeSpec(), Qt::UTC);
    QCOMPARE(back->port, entry.port);
    QVERIFY(back->values == entry.values);
    QCOMPARE(back->origin, entry.origin);
    QVERIFY(entry.toJson().contains("\"origin\": \"before-load\""));
    QVERIFY(entry.toJson().contains("\"gyroRollKp\": -697"));
}

void HistoryTest::nothingIsTouchedUntilAsked()
{
    makeStore(path(QStringLiteral("data/history")));
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("data"))));
    QVERIFY(store->list().entries.isEmpty());
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("data"))));
}

void HistoryTest::addsOnlyWhatChangedPerPort_data()
{
    // Each step: port and a seed for its fifteen values.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QList<HistoryStore::AddResult>>("expected");
    using R = HistoryStore::AddResult;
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
}

void HistoryTest::addsOnlyWhatChangedPerPort()
{
    QFETCH(QStringList, steps);
    QFETCH(QList<HistoryStore::AddResult>, expected);
    makeStore(path(QStringLiteral("history")));
    QList<HistoryStore::AddResult> results;
    for (const QString &step : steps) {
        const QStringList parts = step.split(u':');
        results.append(store->add(parts[0], valuesFrom(parts[1].toInt()), Origin::ReadBack));
    }
    QCOMPARE(results, expected);
    const qsizetype added =
        std::count(expected.begin(), expected.end(), HistoryStore::AddResult::Added);
    QCOMPARE(store->list().entries.size(), added);
    // Nothing but the entries: no temporary file is left behind.
    QCOMPARE(QDir(store->folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(),
             added);
}

void HistoryTest::listsNewestFirst()
{
    makeStore(path(QStringLiteral("history")));
    // Several in the same millisecond too: the sequence keeps their order.
    store->add(QStringLiteral("COM3"), valuesFrom(1), Origin::ReadBack);
    store->add(QStringLiteral("COM3"), valuesFrom(2), Origin::BeforeApply);
    store->setClock([this] { return clock; });
    store->add(QStringLiteral("COM3"), valuesFrom(3), Origin::CliRead);
    store->add(QStringLiteral("COM4"), valuesFrom(4), Origin::BeforeLoad);

    const HistoryStore::Listing listing = HistoryStore(store->folder()).list();
    QVERIFY(listing.notes.isEmpty());
    QCOMPARE(listing.entries.size(), 4);
    const QList<Origin> origins = {Origin::BeforeLoad, Origin::CliRead, Origin::BeforeApply,
                                   Origin::ReadBack};
    for (int i = 0; i < 4; ++i) {
        const HistoryEntry &entry = listing.entries.at(i);
        QCOMPARE(entry.origin, origins.at(i));
        QVERIFY(entry.values == valuesFrom(4 - i));
        QCOMPARE(entry.port, i == 0 ? QStringLiteral("COM4") : QStringLiteral("COM3"));
        QVERIFY(entry.fileName.startsWith(store->folder() + u'/'));
    }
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
        entry.time = startOfTest().addSecs(-HistoryStore::MaxEntries + i);
        entry.port = QStringLiteral("COM3");
        entry.values = valuesFrom(i);
        const QString name = QStringLiteral("%1/%2-00001.json")
                                 .arg(folder, entry.time.toString(u"yyyyMMdd'T'HHmmsszzz'Z'"));
        QVERIFY(TestData::writeFile(name, entry.toJson()));
    }
    QCOMPARE(store->list().entries.size(), HistoryStore::MaxEntries);

    for (int i = 0; i < 3; ++i)
        QCOMPARE(store->add(QStringLiteral("COM3"), valuesFrom(5000 + i), Origin::ReadBack),
                 HistoryStore::AddResult::Added);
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
    QByteArray missing = QByteArray(R"({"format": "gimbal-config-history-entry", "version": 1,
        "time": "2026-12-15T21:30:00.000Z", "port": "COM3", "origin": "read-back",
        "parameters": {"gyroPitchKp": 1}})");
    QTest::newRow("parameters missing") << missing << QStringLiteral("fifteen parameters");
    QTest::newRow("empty") << QByteArray() << QStringLiteral("not JSON");
    QTest::newRow("too large") << QByteArray(HistoryEntry::MaxFileBytes + 1, ' ')
                               << QStringLiteral("too large");
    QTest::newRow("a folder by an entry's name") << QByteArray() << QStringLiteral("not a regular");
}

void HistoryTest::skipsUnreadableEntries()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, reason);
    makeStore(path(QStringLiteral("history")));
    QCOMPARE(store->add(QStringLiteral("COM3"), valuesFrom(1), Origin::ReadBack),
             HistoryStore::AddResult::Added);
    // The newest entry of the port is the bad one.
    const QString bad = store->folder() + QStringLiteral("/20261215T213000000Z-00001.json");
    if (QString::fromLatin1(QTest::currentDataTag()).startsWith(u"a folder"))
        QVERIFY(QDir().mkpath(bad));
    else
        QVERIFY(TestData::writeFile(bad, contents));

    const HistoryStore::Listing listing = store->list();
    QCOMPARE(listing.entries.size(), 1);
    QCOMPARE(listing.notes.size(), 1);
    QVERIFY2(listing.notes.first().contains(bad) && listing.notes.first().contains(reason),
             qPrintable(listing.notes.first()));
    // The readable entry before it is what a new one is compared with.
    QCOMPARE(store->add(QStringLiteral("COM3"), valuesFrom(1), Origin::ReadBack),
             HistoryStore::AddResult::Unchanged);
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

void HistoryTest::unwritableHistoryFailsOnceAndQuietly()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QString folder = path(QStringLiteral("history"));
    if (kind == u"file") {
        QVERIFY(TestData::writeFile(folder, "a user's file"));
    } else if (kind == u"parent") {
        QVERIFY(TestData::writeFile(path(QStringLiteral("data")), "a user's file"));
        folder = path(QStringLiteral("data/history"));
    } else if (kind == u"device") {
        folder = QStringLiteral("/dev/null");
    } else if (kind == u"read-only") {
        // Root writes into a folder whatever its mode says; a read-only mount stops it too.
        if (!mountTmpfs(folder, MS_RDONLY, "size=64k")) {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
            if (::geteuid() == 0)
                QSKIP("root can write into a read-only folder and cannot mount one here");
        }
    } else if (kind == u"full") {
        if (!mountTmpfs(folder, 0, "size=16k"))
            QSKIP("needs root to mount a small tmpfs as a full disk");
        QFile filler(folder + QStringLiteral("/filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        while (filler.write(QByteArray(512, 'x')) > 0) {
        }
    }
    makeStore(folder);
    QSignalSpy unavailable(store.get(), &HistoryStore::unavailable);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(store->add(QStringLiteral("COM3"), valuesFrom(i), Origin::ReadBack),
                 HistoryStore::AddResult::Failed);
    QVERIFY2(store->lastError().contains(reason), qPrintable(store->lastError()));
    QCOMPARE(unavailable.size(), 1);
    QVERIFY(unavailable.first().first().toString().contains(reason));
    QVERIFY(store->list().entries.isEmpty());
    if (kind == u"file")
        QCOMPARE(TestData::fileContents(folder), QByteArray("a user's file"));
    if (kind == u"full")
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("filler")});
}

void HistoryTest::addsInTheBackgroundInOrder()
{
    makeStore(path(QStringLiteral("history")));
    QList<HistoryStore::AddResult> results;
    connect(store.get(), &HistoryStore::addFinished, this,
            [&results](HistoryStore::AddResult result) { results.append(result); });
    for (int seed : {1, 1, 2, 2, 1})
        store->addInBackground(QStringLiteral("COM3"), valuesFrom(seed), Origin::ReadBack);
    using R = HistoryStore::AddResult;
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
    store->waitForBackgroundWork();
    QTRY_COMPARE(reasons.size(), 1);
    QVERIFY(reasons.first().contains(u"not a folder"));
    QCoreApplication::processEvents();
    QCOMPARE(reasons.size(), 1);
}

QTEST_GUILESS_MAIN(HistoryTest)
#include "tst_history.moc"

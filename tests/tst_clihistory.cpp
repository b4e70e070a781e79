// SPDX-License-Identifier: GPL-3.0-or-later
#include "clifixture.h"
#include "cliprocess.h"
#include "historystore.h"
#include "parametertable.h"
#include "testdata.h"

#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// gimbal-cli keeps every report it reads in the history the window shares, lists it and
// restores its entries.
class CliHistoryTest : public QObject, private CliFixture
{
    Q_OBJECT

private slots:
    // Qt Test runs init() before each test function and again before each data row, so a row never
    // sees the entries or the received lines of the row before it. A slot whose name ends in _data
    // fills the rows for its namesake and is not run as a test.
    void init();
    void readsAreListedNewestFirst();
    void restorePutsAnEntryBack();
    void badEntryNumberSendsNothing_data();
    void badEntryNumberSendsNothing();
    void unwritableHistoryIsSaidOnce();
    void restoreByIdAfterOthersWereAdded();
    void restoreByNumberNamesTheEntryFirst();
    void unusableEntrySendsNothing_data();
    void unusableEntrySendsNothing();
    void futureEntryIsListedButNotNewest();
    void oneDeviceByAnyNameIsOneHistory();
    void writeIsKeptAndNotesAreShown();
    void badNotesChangeNothing_data();
    void badNotesChangeNothing();
    void csvRoundTripsEveryEntry();
    void scriptedWritesAreWrites_data();
    void scriptedWritesAreWrites();
    void notesAsTyped_data();
    void notesAsTyped();
    void csvIsRfc4180AndFormulaSafe_data();
    void csvIsRfc4180AndFormulaSafe();
    void theLimitIsSaid_data();
    void theLimitIsSaid();

private:
    // Runs gimbal-cli rather than reading the files, so what it returns has gone through the
    // program's own ordering and numbering. Output that is not a JSON array comes back as an empty
    // array.
    QJsonArray historyJson();
    // The folder the tests plant entries in and open with HistoryStore. It has to be the one
    // gimbal-cli resolves when started without an environment of its own, or planted entries would
    // not be listed.
    static QString historyFolder()
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
               QStringLiteral("/gimbal-config/history");
    }
    // An entry as another machine or a user's editor left it; returns its id.
    static QString plantEntry(const QDateTime &time, const QString &port,
                              const QList<QPair<QString, qint64>> &changed);
    // An entry of `history --json`: its roll P in wire units.
    static qint64 rollP(const QJsonValue &entry)
    {
        // Wire units are thousandths of what the user types, so gyroRollKp=15 is 15000 here. A
        // missing key or a value that is no whole number gives 0.
        return entry.toObject()
            .value(QStringLiteral("parameters"))
            .toObject()
            .value(QStringLiteral("gyroRollKp"))
            .toInteger();
    }
};

void CliHistoryTest::init()
{
    // A failed QVERIFY in init() makes Qt Test skip the test function, so no case runs on a
    // half-prepared fixture.
    QVERIFY(prepareCase());
    // Removes the parent of historyFolder(), so the counts the tests expect start from an empty
    // history.
    QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
         QStringLiteral("/gimbal-config"))
        .removeRecursively();
    startSimulator();
}

QJsonArray CliHistoryTest::historyJson()
{
    const CliResult listed = runCli({QStringLiteral("history"), QStringLiteral("--json")});
    // QCOMPARE returns without a value when it fails, which does not compile in a function that
    // returns QJsonArray, hence the void lambda. The failure is recorded, but this function goes
    // on and still returns what it could parse.
    [&] { QCOMPARE(listed.exitCode, 0); }();
    return QJsonDocument::fromJson(listed.out).array();
}

// Builds three entries: the first read (18000), the read-back after set (15000) and the write
// (15000). The plain and the JSON listing are then checked against the same three.
void CliHistoryTest::readsAreListedNewestFirst()
{
    QCOMPARE(runCli(withPort({QStringLiteral("read")})).exitCode, 0);
    // The same values again add nothing.
    QCOMPARE(runCli(withPort({QStringLiteral("read")})).exitCode, 0);
    // Two reads, one entry: a read whose values equal those already kept is not added. The counts
    // in the other tests rely on this.
    QCOMPARE(historyJson().size(), 1);
    const CliResult set = runCli(withPort(
        {QStringLiteral("set"), QStringLiteral("gyroRollKp=15"), QStringLiteral("--write")}));
    QCOMPARE(set.exitCode, 0);
    QCOMPARE(set.err, QByteArray());

    const CliResult plain = runCli({QStringLiteral("history")});
    QCOMPARE(plain.exitCode, 0);
    QCOMPARE(plain.err, QByteArray());
    // trimmed() takes off the last line break, which split() would otherwise turn into an empty
    // fourth line.
    const QByteArrayList lines = plain.out.trimmed().split('\n');
    QCOMPARE(lines.size(), 3);
    // set --write is a Write, as the window's.
    QVERIFY2(lines.first().startsWith("1\t"), lines.first().constData());
    // A write is kept even though its values equal the read-back just before it, unlike a repeated
    // read. The listing compares an entry with the next older one, so this one shows no change.
    QVERIFY(lines.first().contains("\twritten-to-flash\tno change"));
    QVERIFY(lines.at(1).startsWith("2\t"));
    // The read-back that set made. Its change is given in wire units against entry 3, the first
    // read.
    QVERIFY(lines.at(1).contains("\tcli-read\tgyroRollKp: 18000 -> 15000"));
    QVERIFY(lines.last().startsWith("3\t"));
    // The oldest entry has nothing before it to be compared with.
    QVERIFY(lines.last().contains("first on this port"));

    const QJsonArray entries = historyJson();
    QCOMPARE(entries.size(), 3);
    const QJsonObject newest = entries.first().toObject();
    // Numbers count from 1 at the newest entry, so an entry's number grows as others are added
    // while its id stays.
    QCOMPARE(newest.value(QStringLiteral("number")).toInt(), 1);
    QCOMPARE(newest.value(QStringLiteral("origin")).toString(), QStringLiteral("written-to-flash"));
    QCOMPARE(rollP(newest), 15000);
    QCOMPARE(rollP(entries.at(1)), 15000);
    QCOMPARE(rollP(entries.last()), 18000);
}

void CliHistoryTest::restorePutsAnEntryBack()
{
    QCOMPARE(runCli(withPort({QStringLiteral("read")})).exitCode, 0);
    // Taken before the set, while the read is the sole entry. By the time of the restore it is
    // number 3, but the id still finds it.
    const QString first = historyJson().first().toObject().value(QStringLiteral("id")).toString();
    QCOMPARE(runCli(withPort({QStringLiteral("set"), QStringLiteral("gyroRollKp=15"),
                              QStringLiteral("--write")}))
                 .exitCode,
             0);
    // With --write the restore goes through three steps that the output must report: the values
    // are loaded, verified by reading them back, and written to flash.
    const CliResult restored =
        runCli(withPort({QStringLiteral("restore"), first, QStringLiteral("--write")}));
    QCOMPARE(restored.exitCode, 0);
    QVERIFY(restored.out.contains("previous values kept in the history"));
    QVERIFY(restored.out.contains("loaded and verified"));
    QVERIFY(restored.out.contains("written to flash"));
    const CliResult read = runCli(withPort({QStringLiteral("read")}));
    // The value appears twice in the row, as the user types it (18) and in wire units (18000). The
    // spacing is part of the match, so a change of column width fails here.
    QVERIFY2(read.out.contains("gyroRollKp               18    18000"), read.out + read.err);
    // The values before it are the Write's, so no before-load entry; then what was verified
    // and what was written.
    const QJsonArray entries = historyJson();
    // Oldest to newest: the read (18000), set's read-back and write (15000 each), then the
    // restore's read-back and write (18000 each). The final read repeats the newest values and
    // adds nothing.
    QCOMPARE(entries.size(), 5);
    QCOMPARE(entries.first().toObject().value(QStringLiteral("origin")).toString(),
             QStringLiteral("written-to-flash"));
    QCOMPARE(rollP(entries.first()), 18000);
    QCOMPARE(rollP(entries.at(1)), 18000);
}

// The test makes one read first, so 1 is the sole valid number. The rows lie below it, above it,
// and outside numbers and ids altogether.
void CliHistoryTest::badEntryNumberSendsNothing_data()
{
    QTest::addColumn<QString>("number");
    QTest::newRow("zero") << QStringLiteral("0");
    QTest::newRow("beyond the history") << QStringLiteral("5");
    QTest::newRow("not a number") << QStringLiteral("newest");
}

void CliHistoryTest::badEntryNumberSendsNothing()
{
    QFETCH(QString, number);
    QCOMPARE(runCli(withPort({QStringLiteral("read")})).exitCode, 0);
    // Counted after the read, which itself sends lines to the controller. Anything the restore
    // sent would raise the count.
    const qsizetype linesBefore = receivedLines(log).size();
    const CliResult restored = runCli(withPort({QStringLiteral("restore"), number}));
    // Exit code 2 is what these tests expect whenever a request is refused before anything is
    // sent.
    QCOMPARE(restored.exitCode, 2);
    QVERIFY(restored.err.startsWith("gimbal-cli: "));
    QCOMPARE(receivedLines(log).size(), linesBefore);
}

void CliHistoryTest::unwritableHistoryIsSaidOnce()
{
    CliOptions options;
    // Set for the child process alone, so these runs use a data folder inside the case's own
    // directory and not the one historyFolder() names.
    options.environment.insert(QStringLiteral("XDG_DATA_HOME"), path("data"));
    QVERIFY(QDir().mkpath(path("data")));
    // A plain file stands where the gimbal-config folder would have to be, so no history folder
    // can be made below it. This holds whatever rights the user running the tests has, which a
    // read-only folder would not ensure.
    QVERIFY(TestData::writeFile(path("data/gimbal-config"), "a user's file"));
    const CliResult set = runCli(withPort({QStringLiteral("set"), QStringLiteral("gyroRollKp=15"),
                                           QStringLiteral("--write")}),
                                 options);
    // Failing to keep the history must not fail the command: the values still reach the
    // controller.
    QCOMPARE(set.exitCode, 0);
    // set --write has two entries to keep, the read-back and the write, yet the complaint may
    // appear once.
    QCOMPARE(set.err.count("the history is not kept"), 1);
    // A history that cannot be read has no entries to restore: nothing is sent.
    const qsizetype linesBefore = receivedLines(log).size();
    // The same options are needed again; without them the restore would look in the default data
    // folder instead of the blocked one.
    const CliResult restored =
        runCli(withPort({QStringLiteral("restore"), QStringLiteral("1")}), options);
    QCOMPARE(restored.exitCode, 2);
    QCOMPARE(receivedLines(log).size(), linesBefore);
}

// Writes the file straight into the history folder, past the checks and the pruning gimbal-cli
// applies when it keeps an entry. That is how tests get values out of range, odd ports, future
// dates and more entries than the limit. The time must be in UTC and differ by at least a
// millisecond between calls, or two entries would share a file.
QString CliHistoryTest::plantEntry(const QDateTime &time, const QString &port,
                                   const QList<QPair<QString, qint64>> &changed)
{
    // All fifteen parameters get 10 first, so that an entry is complete and differs from the
    // defaults just where the caller asks.
    QJsonObject parameters;
    for (const char *name :
         {"gyroPitchKp", "gyroPitchKi", "gyroPitchKd", "gyroRollKp", "gyroRollKi", "gyroRollKd",
          "maxPWMmotorPitch", "maxPWMmotorRoll", "minRCPitch", "maxRCPitch", "minRCRoll",
          "maxRCRoll", "angleOffsetRoll", "angleOffsetPitch", "accTimeConstant"})
        parameters.insert(QLatin1StringView(name), 10);
    // insert() replaces the value of a key that exists, so these win over the 10 set above. They
    // must come after that loop.
    for (const auto &[name, value] : changed)
        parameters.insert(name, value);
    const QJsonObject entry{
        {QStringLiteral("format"), QStringLiteral("gimbal-config-history-entry")},
        {QStringLiteral("version"), 1},
        {QStringLiteral("time"), time.toString(Qt::ISODateWithMs)},
        {QStringLiteral("port"), port},
        {QStringLiteral("origin"), QStringLiteral("read-back")},
        {QStringLiteral("parameters"), parameters}};
    // The id is the time down to the millisecond plus a fixed ending: 20:59:00.000 on 15 December
    // 2026 gives 20261215T205900000Z-00001. The Z is literal text and nothing is converted, which
    // is why a local time would give a wrong id.
    const QString id = time.toString(u"yyyyMMdd'T'HHmmsszzz'Z'") + QStringLiteral("-00001");
    // Some tests plant an entry before gimbal-cli has run at all, when the folder does not exist
    // yet.
    QDir().mkpath(historyFolder());
    TestData::writeFile(historyFolder() + u'/' + id + QStringLiteral(".json"),
                        QJsonDocument(entry).toJson());
    return id;
}

// The user picks an entry by the id history shows; reads that others keep meanwhile change
// nothing about which one comes back.
void CliHistoryTest::restoreByIdAfterOthersWereAdded()
{
    QCOMPARE(runCli(withPort({QStringLiteral("read")})).exitCode, 0);
    const QString chosen = historyJson().first().toObject().value(QStringLiteral("id")).toString();
    const CliResult plain = runCli({QStringLiteral("history")});
    // The plain listing has the id as its second field, right after the number, so a user can copy
    // it from there.
    QVERIFY2(plain.out.startsWith("1\t" + chosen.toLatin1() + '\t'), plain.out.constData());
    // Each set --write adds a read-back and a write, so two of them bring the history from one
    // entry to the five checked below and the chosen entry from number 1 to number 5.
    for (const char *rollP : {"gyroRollKp=30", "gyroRollKp=25"})
        QCOMPARE(runCli(withPort({QStringLiteral("set"), QLatin1StringView(rollP),
                                  QStringLiteral("--write")}))
                     .exitCode,
                 0);
    QCOMPARE(historyJson().size(), 5);
    const CliResult restored = runCli(withPort({QStringLiteral("restore"), chosen}));
    QCOMPARE(restored.exitCode, 0);
    // The entry is named at the very start of the output and again once it is restored, by the
    // same id.
    QVERIFY2(restored.out.startsWith("restoring history entry " + chosen.toLatin1()),
             restored.out.constData());
    QVERIFY(restored.out.contains("restored history entry " + chosen.toLatin1()));
    // The restore ran without --write, so this read checks the controller's working memory.
    const CliResult read = runCli(withPort({QStringLiteral("read")}));
    QVERIFY2(read.out.contains("gyroRollKp               18    18000"), read.out + read.err);
}

void CliHistoryTest::restoreByNumberNamesTheEntryFirst()
{
    QCOMPARE(runCli(withPort({QStringLiteral("read")})).exitCode, 0);
    QCOMPARE(runCli(withPort({QStringLiteral("set"), QStringLiteral("gyroRollKp=15"),
                              QStringLiteral("--write")}))
                 .exitCode,
             0);
    // Number 2 is the read-back that set made; number 1 is the write. It is fetched before the
    // restore, which may add entries and shift the numbers.
    const QJsonObject second = historyJson().at(1).toObject();
    const CliResult restored = runCli(withPort({QStringLiteral("restore"), QStringLiteral("2")}));
    QCOMPARE(restored.exitCode, 0);
    // left(19) keeps the date and time to the second and drops the milliseconds and the zone, then
    // Z is put back: 2026-12-15T20:59:00.000Z becomes 2026-12-15T20:59:00Z.
    const QByteArray named =
        "restoring history entry " + second.value(QStringLiteral("id")).toString().toLatin1() +
        " (" + second.value(QStringLiteral("time")).toString().left(19).toLatin1() + "Z on " +
        second.value(QStringLiteral("port")).toString().toLatin1() + ")\n";
    QVERIFY2(restored.out.startsWith(named), restored.out.constData());
    QVERIFY(restored.out.contains("loaded and verified"));
}

// In each row one thing is wrong and the rest of the entry is as plantEntry() makes it, so the
// reason can come from that one alone. The same reason text must appear in the listing and in the
// refusal.
void CliHistoryTest::unusableEntrySendsNothing_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("parameter");
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QByteArray>("reason");
    // 2147483647 is the largest signed 32-bit number. It still fits an int, so it has to be
    // refused by the parameter's range and not by a failed conversion.
    QTest::newRow("power far beyond its range")
        << QStringLiteral("/dev/ttyUSB0") << QStringLiteral("maxPWMmotorPitch")
        << qint64(2147483647) << QByteArray("maxPWMmotorPitch 2147483647 is out of range");
    QTest::newRow("negative gyroscope weight")
        << QStringLiteral("/dev/ttyUSB0") << QStringLiteral("accTimeConstant") << qint64(-5)
        << QByteArray("accTimeConstant -5 is out of range");
    // Roll P has an ordinary value here, so the port is what makes the entry unusable. The message
    // names it without /dev/.
    QTest::newRow("a disk for a port")
        << QStringLiteral("/dev/sda") << QStringLiteral("gyroRollKp") << qint64(18000)
        << QByteArray("its port sda is no serial port");
}

void CliHistoryTest::unusableEntrySendsNothing()
{
    QFETCH(QString, port);
    QFETCH(QString, parameter);
    QFETCH(qint64, value);
    QFETCH(QByteArray, reason);
    // A minute in the past, so that the entry is not also treated as dated in the future.
    const QString id =
        plantEntry(QDateTime::currentDateTimeUtc().addSecs(-60), port, {{parameter, value}});
    const CliResult listed = runCli({QStringLiteral("history")});
    // An unusable entry is still listed, with its reason, rather than left out.
    QVERIFY2(listed.out.contains("; unusable: " + reason), listed.out.constData());
    // It is the one entry in the history, so number 1 and its id mean the same entry; both ways of
    // choosing it must be refused.
    for (const QString &chosen : {id, QStringLiteral("1")}) {
        const CliResult restored = runCli(withPort({QStringLiteral("restore"), chosen}));
        QCOMPARE(restored.exitCode, 2);
        QVERIFY2(restored.err.contains("cannot be restored: " + reason), restored.err.constData());
        QVERIFY(restored.err.contains("nothing was sent"));
        // No read came before in this test, so the log must be empty altogether: the entry is
        // checked before the controller is asked anything.
        QVERIFY(receivedLines(log).isEmpty());
    }
}

// A clock that was once ahead: the entry is listed, last and named so, and restore 1 is what
// was read now.
void CliHistoryTest::futureEntryIsListedButNotNewest()
{
    // Planted before the read, so that the read meets a history whose latest date is a year ahead.
    const QString future =
        plantEntry(QDateTime::currentDateTimeUtc().addYears(1), QStringLiteral("/dev/ttyUSB0"),
                   {{QStringLiteral("gyroRollKp"), 40000}});
    QCOMPARE(runCli(withPort({QStringLiteral("read")})).exitCode, 0);
    const QJsonArray entries = historyJson();
    QCOMPARE(entries.size(), 2);
    // Sorted by date alone, the planted 40000 would come first. The read takes its place as number
    // 1.
    QCOMPARE(rollP(entries.first()), 18000);
    QVERIFY(!entries.first().toObject().value(QStringLiteral("datedInFuture")).toBool());
    QCOMPARE(entries.last().toObject().value(QStringLiteral("id")).toString(), future);
    QVERIFY(entries.last().toObject().value(QStringLiteral("datedInFuture")).toBool());
    const QByteArrayList lines = runCli({QStringLiteral("history")}).out.trimmed().split('\n');
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines.last().endsWith("; dated in the future"), lines.last().constData());
    // A read-back of other values is written and kept, not pruned at once.
    QCOMPARE(runCli(withPort({QStringLiteral("set"), QStringLiteral("gyroRollKp=15"),
                              QStringLiteral("--write")}))
                 .exitCode,
             0);
    QCOMPARE(rollP(historyJson().first()), 15000);
    // The future entry, the read, set's read-back and its write. The newest of them is checked
    // above as 15000, so the future entry did not move up.
    QCOMPARE(historyJson().size(), 4);
}

void CliHistoryTest::oneDeviceByAnyNameIsOneHistory()
{
    // The simulator is a pseudo-terminal, so its path is /dev/pts/ and a number. The prefix is
    // checked because mid(5) below relies on cutting exactly /dev/.
    const QString device = simulator->devicePath();
    QVERIFY(device.startsWith(u"/dev/pts/"));
    const QString link = path("usb-gimbal-if00-port0");
    QVERIFY(QFile::link(device, link));
    // The same device as a full path, as a name without /dev/, and through a symbolic link
    // elsewhere. --port is given by hand here because the name is what varies.
    for (const QString &name : {device, device.mid(5), link}) {
        const CliResult read = runCli({QStringLiteral("--port"), name, QStringLiteral("--timeout"),
                                       QStringLiteral("5"), QStringLiteral("read")});
        QCOMPARE(read.exitCode, 0);
    }
    const QJsonArray entries = historyJson();
    // The three reads return the same values, so they fold into one entry as long as they count as
    // one port. Were a name kept as typed, its read would be the first on another port and be
    // added.
    QCOMPARE(entries.size(), 1);
    // The kept name is the device's own without /dev/, such as pts/3, and not the link's.
    QCOMPARE(entries.first().toObject().value(QStringLiteral("port")).toString(), device.mid(5));
}

namespace {

// RFC 4180: fields split by commas, quoted ones with "" for a quote; rows end in a line break.
QList<QStringList> parseCsv(const QString &text)
{
    // Goes through the text once, with quoted telling whether commas and line breaks are data or
    // separators. A row is added when its line break is met, so a last row without one would be
    // missing from the result and fail the callers' counts.
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // A doubled quote has to be tried before a closing one, since both start with the same
            // character. In "a ""b""" the pairs become single quotes and the last quote closes the
            // field, giving a "b".
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            // std::exchange hands over the finished field and leaves an empty one for the next, so
            // two commas in a row give an empty field.
            row.append(std::exchange(field, QString()));
        } else if (c == u'\n') {
            row.append(std::exchange(field, QString()));
            rows.append(std::exchange(row, QStringList()));
        } else if (c != u'\r') {
            // A carriage return outside quotes is dropped, so LF and CRLF parse alike;
            // csvIsRfc4180AndFormulaSafe() counts the raw bytes for that reason. Inside quotes it
            // is kept as data.
            field += c;
        }
    }
    return rows;
}

// What a spreadsheet user reads: the text without the ' that keeps it from being a formula.
QString unguarded(const QString &field)
{
    // Takes off a single ' and cannot tell a guard from one the user typed. The note 'quoted'
    // therefore comes back whole just if the table guards it too, as ''quoted'.
    return field.startsWith(u'\'') ? field.mid(1) : field;
}

} // namespace

void CliHistoryTest::writeIsKeptAndNotesAreShown()
{
    QCOMPARE(runCli(withPort({QStringLiteral("read")})).exitCode, 0);
    const CliResult written = runCli(withPort({QStringLiteral("write")}));
    QCOMPARE(written.exitCode, 0);
    // Written, then read back the same: the write is listed, the same values again are not.
    QCOMPARE(runCli(withPort({QStringLiteral("read")})).exitCode, 0);
    QJsonArray entries = historyJson();
    // The first read and the write. The write is kept though it changed no value; the read after
    // it is not.
    QCOMPARE(entries.size(), 2);
    const QJsonObject write = entries.first().toObject();
    QCOMPARE(write.value(QStringLiteral("origin")).toString(), QStringLiteral("written-to-flash"));
    QCOMPARE(rollP(write), 18000);
    QCOMPARE(write.value(QStringLiteral("note")).toString(), QString());
    const QString id = write.value(QStringLiteral("id")).toString();

    // Has a comma, quotes and characters outside Latin-1, so the text must survive the command
    // line, the file, the plain listing and the JSON as UTF-8.
    const QString note = QStringLiteral("smooth, \"quiet\" 顺滑");
    const CliResult noted = runCli({QStringLiteral("history"), QStringLiteral("--note"), id, note});
    QCOMPARE(noted.exitCode, 0);
    QVERIFY2(noted.out.contains("noted"), noted.out + noted.err);
    const QByteArrayList lines = runCli({QStringLiteral("history")}).out.trimmed().split('\n');
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines.first().contains("\twritten-to-flash\tno change"), lines.first().constData());
    QVERIFY2(lines.first().endsWith("; note: " + note.toUtf8()), lines.first().constData());
    QVERIFY(!lines.last().contains("note:"));
    entries = historyJson();
    QCOMPARE(entries.first().toObject().value(QStringLiteral("note")).toString(), note);
    // Noting an entry must not give it a new id, or an id copied from an earlier listing would
    // stop working.
    QCOMPARE(entries.first().toObject().value(QStringLiteral("id")).toString(), id);

    // An empty text is a valid note and takes the old one away, as opposed to a missing text,
    // which badNotesChangeNothing() expects to be refused.
    QCOMPARE(runCli({QStringLiteral("history"), QStringLiteral("--note"), id, QString()}).exitCode,
             0);
    QCOMPARE(historyJson().first().toObject().value(QStringLiteral("note")).toString(), QString());
    QVERIFY(!runCli({QStringLiteral("history")}).out.contains("note:"));
}

void CliHistoryTest::badNotesChangeNothing_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("complaint");
    // Stands for the id of an entry that does not exist yet when the rows are built; the test puts
    // the real one in.
    const QString id = QStringLiteral("ID");
    QTest::newRow("a tab") << QStringList{QStringLiteral("--note"), id, QStringLiteral("a\tb")}
                           << QByteArray("one line of plain text, without U+0009");
    QTest::newRow("two lines") << QStringList{QStringLiteral("--note"), id, QStringLiteral("a\nb")}
                               << QByteArray("without U+000A");
    // One character more than the 200 allowed.
    QTest::newRow("too long") << QStringList{QStringLiteral("--note"), id, QString(201, u'x')}
                              << QByteArray("at most 200 characters");
    // Shaped like an id, but the history holds just the entry of the test's own read, so the
    // lookup is what fails.
    QTest::newRow("no such entry")
        << QStringList{QStringLiteral("--note"), QStringLiteral("20261215T205900000Z-zz0000"),
                       QStringLiteral("x")}
        << QByteArray("has no entry");
    QTest::newRow("no text") << QStringList{QStringLiteral("--note"), id}
                             << QByteArray("--note needs exactly an entry's ID and the TEXT");
    QTest::newRow("arguments without --note")
        << QStringList{id, QStringLiteral("x")} << QByteArray("arguments only with --note");
    QTest::newRow("--note with --csv")
        << QStringList{QStringLiteral("--note"), QStringLiteral("--csv"), id, QStringLiteral("x")}
        << QByteArray("no --json or --csv");
    QTest::newRow("--json and --csv")
        << QStringList{QStringLiteral("--json"), QStringLiteral("--csv")}
        << QByteArray("--json or --csv, not both");
}

void CliHistoryTest::badNotesChangeNothing()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, complaint);
    QCOMPARE(runCli(withPort({QStringLiteral("read")})).exitCode, 0);
    const QString id = historyJson().first().toObject().value(QStringLiteral("id")).toString();
    const QString file = historyFolder() + u'/' + id + QStringLiteral(".json");
    // The entry's file is named after its id, so its bytes can be compared before and after. That
    // also catches a rewrite that leaves the listing unchanged.
    const QByteArray before = TestData::fileContents(file);
    // QFETCH made a copy, so the row's own data keeps the placeholder.
    arguments.replaceInStrings(QStringLiteral("ID"), id);
    const CliResult refused = runCli(QStringList{QStringLiteral("history")} + arguments);
    QCOMPARE(refused.exitCode, 2);
    QVERIFY2(refused.err.contains(complaint), refused.err.constData());
    QCOMPARE(refused.out, QByteArray());
    QCOMPARE(TestData::fileContents(file), before);
}

// Every entry, as a spreadsheet or a script reads the table back: the same ids, times, ports,
// origins, notes and values as the history holds, whatever the notes hold.
void CliHistoryTest::csvRoundTripsEveryEntry()
{
    QCOMPARE(runCli(withPort({QStringLiteral("read")})).exitCode, 0);
    QCOMPARE(runCli(withPort({QStringLiteral("write")})).exitCode, 0);
    QCOMPARE(runCli(withPort({QStringLiteral("set"), QStringLiteral("gyroRollKp=15")})).exitCode,
             0);
    // Repeats the values set has just read back, so it adds nothing. Real entries so far: the
    // read, the write and set's read-back.
    QCOMPARE(runCli(withPort({QStringLiteral("read")})).exitCode, 0);
    // A day back, so the five planted entries sort after the three real ones. The seconds added in
    // the loop keep their ids apart.
    const QDateTime earlier = QDateTime::currentDateTimeUtc().addDays(-1);
    for (int i = 0; i < 5; ++i)
        plantEntry(earlier.addSecs(i), QStringLiteral("ttyUSB%1").arg(i),
                   {{QStringLiteral("minRCPitch"), -90 + i}});
    // One note per entry, in listing order. Four start with a character a spreadsheet takes for a
    // formula, one with the guard character itself, and the empty one leaves the oldest entry
    // without a note.
    const QStringList notes = {QStringLiteral("smooth, then \"buzzes\" at D 12"),
                               QStringLiteral("新相机，D 12 时嗡嗡响"),
                               QStringLiteral("=HYPERLINK(\"x\")"),
                               QStringLiteral("+1"),
                               QStringLiteral("-2 on pitch"),
                               QStringLiteral("@sum"),
                               QStringLiteral("'quoted'"),
                               QString()};
    // Read through HistoryStore in this process, so the table is compared with the store itself
    // and not with another output of gimbal-cli.
    const QList<HistoryEntry> before = HistoryStore(historyFolder()).list().entries;
    QCOMPARE(before.size(), 8);
    for (int i = 0; i < notes.size(); ++i) {
        // After "--" a note that starts with "-" is no option.
        if (!notes.at(i).isEmpty())
            QCOMPARE(runCli({QStringLiteral("history"), QStringLiteral("--note"), before.at(i).id,
                             QStringLiteral("--"), notes.at(i)})
                         .exitCode,
                     0);
    }

    const CliResult table = runCli({QStringLiteral("history"), QStringLiteral("--csv")});
    QCOMPARE(table.exitCode, 0);
    QCOMPARE(table.err, QByteArray());
    const QList<QStringList> rows = parseCsv(QString::fromUtf8(table.out));
    const HistoryStore::Listing listing = HistoryStore(historyFolder()).list();
    // One row for the header, then one for each entry in the store's order.
    QCOMPARE(rows.size(), listing.entries.size() + 1);
    // Five fixed columns, then one per parameter in the order of parameterTable(), so a parameter
    // added there is expected in the table as well.
    QStringList header = {QStringLiteral("id"), QStringLiteral("time"), QStringLiteral("port"),
                          QStringLiteral("origin"), QStringLiteral("note")};
    for (const Protocol::Parameter &parameter : Protocol::parameterTable())
        header.append(QLatin1StringView(parameter.wireName));
    QCOMPARE(rows.first(), header);
    for (qsizetype i = 0; i < listing.entries.size(); ++i) {
        const HistoryEntry &entry = listing.entries.at(i);
        const QStringList &row = rows.at(i + 1);
        QCOMPARE(row.size(), header.size());
        QCOMPARE(row.at(0), entry.id);
        // Compared to the millisecond, so a time cut to seconds would fail. The Z checked below
        // marks it as UTC for whoever reads the table.
        QCOMPARE(QDateTime::fromString(row.at(1), Qt::ISODateWithMs), entry.time);
        QVERIFY2(row.at(1).endsWith(u'Z'), qPrintable(row.at(1)));
        QCOMPARE(row.at(2), entry.port);
        // originFromKey() gives an optional, so a key it does not know fails the comparison rather
        // than passing as some origin.
        QCOMPARE(HistoryEntry::originFromKey(row.at(3)), std::optional(entry.origin));
        QCOMPARE(unguarded(row.at(4)), entry.note);
        // Ties the stored note to the one typed for this position, which also shows that noting
        // entries did not reorder them.
        QCOMPARE(entry.note, notes.at(i));
        // The column is found by the parameter's name and the stored value by its report position,
        // two orders that need not agree.
        for (const Protocol::Parameter &parameter : Protocol::parameterTable())
            QCOMPARE(row.at(header.indexOf(QLatin1StringView(parameter.wireName))).toInt(),
                     entry.values[parameter.reportPosition]);
    }
    // A spreadsheet takes none of the notes for a formula; a negative number stays a number.
    for (qsizetype i = 1; i < rows.size(); ++i) {
        // front() may not be called on an empty string, so an empty note is replaced by a null
        // character, which passes the check.
        const QChar first = rows.at(i).at(4).isEmpty() ? QChar() : rows.at(i).at(4).front();
        QVERIFY(first != u'=' && first != u'+' && first != u'-' && first != u'@');
    }
    // The minRCPitch of the oldest planted entry. The guard is for text fields; here it would turn
    // a number into text.
    QVERIFY(table.out.contains(",-90,"));
    // The guard goes inside the quotes, where it is part of the field, and the quotes of the note
    // are doubled around x.
    QVERIFY(table.out.contains("\"'=HYPERLINK(\"\"x\"\")\""));
    QVERIFY(table.out.contains("\"smooth, then \"\"buzzes\"\" at D 12\""));
}

void CliHistoryTest::scriptedWritesAreWrites_data()
{
    // FILE: a profile of what was read first; ID: the entry of that read.
    QTest::addColumn<QStringList>("arguments");
    // Roll P of the written-to-flash entry; 0 for none.
    QTest::addColumn<int>("writtenRollP");
    QTest::newRow("set --write") << QStringList{QStringLiteral("set"),
                                                QStringLiteral("gyroRollKp=12"),
                                                QStringLiteral("--write")}
                                 << 12000;
    // Without --write the values reach working memory alone, so no written-to-flash entry is
    // expected.
    QTest::newRow("set") << QStringList{QStringLiteral("set"), QStringLiteral("gyroRollKp=12")}
                         << 0;
    // The profile was saved before roll P was set to 15, so loading it brings 18000 back.
    QTest::newRow("load --write") << QStringList{QStringLiteral("load"), QStringLiteral("FILE"),
                                                 QStringLiteral("--write")}
                                  << 18000;
    QTest::newRow("load") << QStringList{QStringLiteral("load"), QStringLiteral("FILE")} << 0;
    QTest::newRow("restore --write")
        << QStringList{QStringLiteral("restore"), QStringLiteral("ID"), QStringLiteral("--write")}
        << 18000;
    QTest::newRow("restore") << QStringList{QStringLiteral("restore"), QStringLiteral("ID")} << 0;
    // Writes what working memory holds, which is the 15000 the test set just before and not the
    // 18000 of the first read.
    QTest::newRow("write") << QStringList{QStringLiteral("write")} << 15000;
}

// Whatever writes to flash from a script is a Write in the history, with what the controller
// showed after it, as the window's Write is.
void CliHistoryTest::scriptedWritesAreWrites()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, writtenRollP);
    QCOMPARE(runCli(withPort({QStringLiteral("read")})).exitCode, 0);
    const QString id = historyJson().first().toObject().value(QStringLiteral("id")).toString();
    const QString file = path("before.json");
    QCOMPARE(runCli(withPort({QStringLiteral("save"), file})).exitCode, 0);
    // In working memory only: no Write yet.
    QCOMPARE(runCli(withPort({QStringLiteral("set"), QStringLiteral("gyroRollKp=15")})).exitCode,
             0);
    arguments.replaceInStrings(QStringLiteral("FILE"), file);
    arguments.replaceInStrings(QStringLiteral("ID"), id);
    const CliResult ran = runCli(withPort(arguments));
    QVERIFY2(ran.exitCode == 0, ran.err.constData());

    // All written entries are collected, so a command that was recorded as a write twice fails as
    // well as one that was not recorded.
    QList<int> written;
    for (const QJsonValue &entry : historyJson()) {
        if (entry.toObject().value(QStringLiteral("origin")).toString() == u"written-to-flash")
            written.append(int(rollP(entry)));
    }
    QCOMPARE(written, writtenRollP ? QList<int>{writtenRollP} : QList<int>());
    if (writtenRollP) {
        // The write must come after the read-back made by the same command, so that the newest
        // entry shows it reached flash.
        const QJsonObject newest = historyJson().first().toObject();
        QCOMPARE(newest.value(QStringLiteral("origin")).toString(),
                 QStringLiteral("written-to-flash"));
    }
}

void CliHistoryTest::notesAsTyped_data()
{
    // What follows history --note ID.
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QString>("note");
    const QString felt = QStringLiteral("-5 D felt better");
    // A text that starts with a dash is taken as the note and not as options, with or without --
    // before it.
    QTest::newRow("starting with -") << QStringList{felt} << felt;
    QTest::newRow("after --") << QStringList{QStringLiteral("--"), felt} << felt;
    QTest::newRow("plain after --")
        << QStringList{QStringLiteral("--"), QStringLiteral("smooth")} << QStringLiteral("smooth");
    // After -- even the exact name of an option is text. Without it, badNotesChangeNothing()
    // expects --note together with --json or --csv to be refused.
    QTest::newRow("an option's name after --")
        << QStringList{QStringLiteral("--"), QStringLiteral("--json")} << QStringLiteral("--json");
    QTest::newRow("a dash and a word")
        << QStringList{QStringLiteral("-smooth")} << QStringLiteral("-smooth");
    // U+200D joins two emoji into one picture. It is invisible, but must not be refused the way a
    // tab or a line break is.
    QTest::newRow("an emoji sequence with a joiner")
        << QStringList{QStringLiteral("tuned by \U0001F469\u200D\U0001F527")}
        << QStringLiteral("tuned by \U0001F469\u200D\U0001F527");
    // U+200C keeps two letters from joining and is part of normal Persian spelling, so dropping it
    // would change the word.
    QTest::newRow("Persian with a non-joiner")
        << QStringList{QStringLiteral("\u0645\u06CC\u200C\u0631\u0648\u062F")}
        << QStringLiteral("\u0645\u06CC\u200C\u0631\u0648\u062F");
    // Each of these takes two UTF-16 units, so the note has a QString size of 300 but 150
    // characters. It passes the limit of 200 just if characters are counted, not units.
    QTest::newRow("150 emoji") << QStringList{QStringLiteral("\U0001F3A5").repeated(150)}
                               << QStringLiteral("\U0001F3A5").repeated(150);
}

void CliHistoryTest::notesAsTyped()
{
    QFETCH(QStringList, typed);
    QFETCH(QString, note);
    QCOMPARE(runCli(withPort({QStringLiteral("read")})).exitCode, 0);
    const QString id = historyJson().first().toObject().value(QStringLiteral("id")).toString();
    const CliResult noted =
        runCli(QStringList{QStringLiteral("history"), QStringLiteral("--note"), id} + typed);
    QVERIFY2(noted.exitCode == 0, noted.err.constData());
    // The whole output is compared, so a note that was shortened or altered shows up. arg() with
    // two arguments fills both places in one pass and does not look for placeholders inside the
    // note.
    QCOMPARE(QString::fromUtf8(noted.out),
             QStringLiteral("history entry %1 noted: %2\n").arg(id, note));
    QCOMPARE(historyJson().first().toObject().value(QStringLiteral("note")).toString(), note);
}

void CliHistoryTest::csvIsRfc4180AndFormulaSafe_data()
{
    // The port of an entry a user edited by hand.
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("guarded");
    QTest::newRow("a device") << QStringLiteral("ttyUSB0") << false;
    QTest::newRow("a formula") << QStringLiteral("=1+2") << true;
    QTest::newRow("a minus") << QStringLiteral("-1+2") << true;
    // A tab or carriage return in front of the = must not hide it, so the first character alone is
    // reason enough for the guard.
    QTest::newRow("a tab first") << QStringLiteral("\t=1+2") << true;
    QTest::newRow("a carriage return first") << QStringLiteral("\r=1+2") << true;
}

void CliHistoryTest::csvIsRfc4180AndFormulaSafe()
{
    QFETCH(QString, port);
    QFETCH(bool, guarded);
    QCOMPARE(runCli(withPort({QStringLiteral("read")})).exitCode, 0);
    // Dated a day back, so it is the last row, after the entry of the read.
    plantEntry(QDateTime::currentDateTimeUtc().addDays(-1), port,
               {{QStringLiteral("gyroRollKp"), 12000}});
    const CliResult table = runCli({QStringLiteral("history"), QStringLiteral("--csv")});
    QCOMPARE(table.exitCode, 0);
    // Three records, each ended by CRLF, and no line feed without its carriage return.
    QCOMPARE(table.out.count("\r\n"), 3);
    QCOMPARE(table.out.count('\n'), 3);
    QVERIFY(table.out.endsWith("\r\n"));
    const QList<QStringList> rows = parseCsv(QString::fromUtf8(table.out));
    QCOMPARE(rows.size(), 3);
    // Column 2 is the port. For the carriage return row the field must be quoted in the table,
    // since parseCsv() drops a carriage return outside quotes and the comparison below would fail.
    const QString field = rows.last().at(2);
    QCOMPARE(field, guarded ? u'\'' + port : port);
}

void CliHistoryTest::theLimitIsSaid_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<QByteArray>("said");
    // Built from MaxEntries, so the rows follow the limit if it changes. One below it nothing is
    // said; the notice begins when the history is full, before an entry has to go.
    QTest::newRow("below the limit") << HistoryStore::MaxEntries - 1 << QByteArray();
    QTest::newRow("at the limit") << HistoryStore::MaxEntries
                                  << QByteArray("keeps only the newest");
    // Reached by planting files, which does not prune. The extra "but" tells this wording from the
    // one at the limit.
    QTest::newRow("beyond it") << HistoryStore::MaxEntries + 5
                               << QByteArray("but keeps only the newest");
}

// The history says that it keeps only the newest entries, on stderr, so that the listing and
// the table read as before.
void CliHistoryTest::theLimitIsSaid()
{
    QFETCH(int, entries);
    QFETCH(QByteArray, said);
    // Two days back and a second apart, so that the ids differ and the entries are not dated in
    // the future.
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-2);
    // Roll P runs from 0 to 89000 and starts again, so that neighbouring entries differ: number 89
    // has 89000 and number 90 has 0.
    for (int i = 0; i < entries; ++i)
        plantEntry(start.addSecs(i), QStringLiteral("ttyUSB0"),
                   {{QStringLiteral("gyroRollKp"), 1000 * (i % 90)}});
    // The empty string stands for the plain listing. It is not passed on, because gimbal-cli would
    // see it as an argument and history takes those just with --note.
    for (const QString &format : {QString(), QStringLiteral("--json"), QStringLiteral("--csv")}) {
        QStringList arguments{QStringLiteral("history")};
        if (!format.isEmpty())
            arguments.append(format);
        const CliResult listed = runCli(arguments);
        QCOMPARE(listed.exitCode, 0);
        if (said.isEmpty()) {
            QCOMPARE(listed.err, QByteArray());
        } else {
            QVERIFY2(listed.err.startsWith("gimbal-cli: The history "), listed.err.constData());
            QVERIFY2(listed.err.contains(said), listed.err.constData());
            // A single line feed means a single line, so the notice is neither repeated nor joined
            // by another message.
            QCOMPARE(listed.err.count('\n'), 1);
        }
    }
}

// Supplies main(). The class is declared in a .cpp file, so the code moc generates for Q_OBJECT
// has to be included below it or the test would not link.
QTEST_MAIN(CliHistoryTest)
#include "tst_clihistory.moc"

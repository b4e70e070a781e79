// SPDX-License-Identifier: GPL-3.0-or-later
// The profile rules in-process: what a profile file may hold, what a report may become, how two
// sets of values compare, and how files are read and written.
#include "conversation.h"
#include "profile.h"
#include "profilefile.h"
#include "testdata.h"
#include "valuedifferences.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Protocol;
using TestData::fileContents;
using TestData::writeFile;

namespace {

// Works on a copy, so the shared texts stay as they are. QByteArray::replace changes each
// occurrence of `from` and does nothing when there is none: a pattern has to match the text byte
// for byte, spaces included, or the row tests the unedited text.
QByteArray replaced(const QByteArray &text, const QByteArray &from, const QByteArray &to)
{
    QByteArray result = text;
    result.replace(from, to);
    return result;
}

// Base for the edited rows of profileRules, and the known contents that the write tests expect to
// find again after a refused or failed write.
const QByteArray profileText = TestData::handWrittenProfile();
// Fixed, so that backup names can be written out in the tests: this time becomes "20261215-054618"
// in the name.
const QDateTime backupTime(QDate(2026, 12, 15), QTime(5, 46, 18), Qt::UTC);

// Lists hidden files too, so a temporary file left beside a profile shows up. Sorted by name, so
// that two listings compare equal when the folder has not changed.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// A name of `bytes` bytes as the file system stores it, of `character` (one or two bytes).
QString nameOfBytes(int bytes, const QString &character)
{
    // The remainder is filled with one-byte 'x'. For 255 bytes of a two-byte character: 255 / 2 =
    // 127 characters make 254 bytes, and 255 % 2 = 1 adds one 'x'. For 254 bytes nothing is added.
    const int width = int(character.toUtf8().size());
    QString name = QString(character).repeated(bytes / width);
    return name + QString(bytes % width, u'x');
}

} // namespace

// Each row of each test works in a temporary folder of its own, held by `dir` and made in init().
// Tests can therefore compare the whole listing of the folder. The _data functions run before
// init() and must not use `dir` or path(): they pass names or kinds, and the test makes the files.
class ProfilesTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // Only builds the name inside the current folder; the file need not exist. Needs init() to
    // have run, as `dir` is null before that.
    QString path(const QString &name) const { return dir->filePath(name); }

private slots:
    void init();
    void profileRules_data();
    void profileRules();
    void controllerProfileRoundTrips();
    void profileFromReport_data();
    void profileFromReport();
    void differences_data();
    void differences();
    void readIsBounded_data();
    void readIsBounded();
    void failedWriteLeavesTheOldFile_data();
    void failedWriteLeavesTheOldFile();
    void replaceKeepsModeAndFollowsLinks();
    void readOnlyProfileIsNotReplaced();
    void foreignProfileIsNotReplaced();
    void backupsAreUnique();
    void longNames_data();
    void longNames();
};

// Qt Test calls this before each test function and again before each of its data rows. Assigning
// the new folder destroys the previous QTemporaryDir, which removes the old folder with its files,
// so nothing carries over from row to row.
void ProfilesTest::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

// Each row built from the hand-written profile makes one edit or a few, and names the message that
// edit must lead to. The edits keep the text valid JSON except where the row is about text that is
// not.
void ProfilesTest::profileRules_data()
{
    QTest::addColumn<QByteArray>("json");
    // Empty: the profile is taken; otherwise a part of the error.
    QTest::addColumn<QString>("error");
    const QByteArray &p = profileText;
    // The same profile marked as read from a controller. Its values are not held to the ranges of
    // a hand-written one, which the rows on 32 bits and on 300 rely on.
    const QByteArray controller =
        replaced(p, "{\"format\"", "{\"source\": \"controller\", \"format\"");

    QTest::newRow("hand-written") << p << QString();
    // A QJsonObject holds one value for a key, so a repeated key can no longer be seen in one. The
    // "twice" rows require the repetition to be reported rather than one value silently winning.
    QTest::newRow("key twice") << replaced(p, "\"gyroPitchKi\": 295,",
                                           "\"gyroPitchKi\": 295, \"gyroPitchKi\": 300,")
                               << QStringLiteral("'gyroPitchKi' appears twice");
    QTest::newRow("key twice, escaped")
        << replaced(p, "\"gyroPitchKi\": 295,", "\"gyroPitchKi\": 295, \"gyro\\u0050itchKi\": 300,")
        << QStringLiteral("'gyroPitchKi' appears twice");
    // In JSON "\/" is another way to write "/". The key is unknown as well, but the error has to
    // name the repetition.
    QTest::newRow("key twice, escaped slash")
        << replaced(p, "\"saved\"", "\"a\\/b\": 1, \"a/b\": 2, \"saved\"")
        << QStringLiteral("'a/b' appears twice");
    // Both entries hold the same value, and the profile is refused all the same.
    QTest::newRow("source twice")
        << replaced(p, "{\"format\"",
                    "{\"source\": \"controller\", \"source\": \"controller\", \"format\"")
        << QStringLiteral("'source' appears twice");
    // The empty object comes first and the full one second, so a reader that kept the last would
    // find all parameters and accept the file.
    QTest::newRow("parameters twice")
        << replaced(p, "{\"format\"", "{\"parameters\": {}, \"format\"")
        << QStringLiteral("'parameters' appears twice");
    // Keys are compared within one object only: "a" in x and "a" in y is no repetition, so the
    // error is about the unknown key x.
    QTest::newRow("same key in two objects")
        << replaced(p, "\"saved\"", "\"x\": {\"a\": 1}, \"y\": {\"a\": 1}, \"saved\"")
        << QStringLiteral("unknown key 'x'");
    QTest::newRow("unknown key") << replaced(p, "\"saved\"", "\"comment\": \"\", \"saved\"")
                                 << QStringLiteral("unknown key 'comment'");
    // Renaming the key also leaves accTimeConstant missing; the error must name the unknown key,
    // which points at the misspelling.
    QTest::newRow("unknown parameter")
        << replaced(p, "\"accTimeConstant\": 6", "\"accTimeConstantX\": 6")
        << QStringLiteral("unknown parameter 'accTimeConstantX'");
    // The comma before the entry goes with it, as a trailing comma would make the text invalid
    // JSON and lead to another error.
    QTest::newRow("missing parameter") << replaced(p, ", \"accTimeConstant\": 6", "")
                                       << QStringLiteral("'accTimeConstant' is missing");
    QTest::newRow("fraction") << replaced(p, "\"gyroRollKi\": 305", "\"gyroRollKi\": 305.5")
                              << QStringLiteral("'gyroRollKi' is not a whole number");
    QTest::newRow("string") << replaced(p, "\"gyroRollKd\": 9000", "\"gyroRollKd\": \"9000\"")
                            << QStringLiteral("'gyroRollKd' is not a whole number");
    QTest::newRow("null") << replaced(p, "\"gyroRollKd\": 9000", "\"gyroRollKd\": null")
                          << QStringLiteral("'gyroRollKd' is not a whole number");
    // 2147483648 is 2^31, one more than the largest signed 32-bit number. The controller variant
    // is used because its values skip the range check, so it is the width of the number that
    // refuses it.
    QTest::newRow("beyond 32 bits")
        << replaced(controller, "\"gyroRollKd\": 9000", "\"gyroRollKd\": 2147483648")
        << QStringLiteral("'gyroRollKd' is not a whole number");
    // 256 is the first value past the upper end; the row below does the same at the lower end,
    // with -8001 against -8000.
    QTest::newRow("hand-written out of range")
        << replaced(p, "\"maxPWMmotorRoll\": 101", "\"maxPWMmotorRoll\": 256")
        << QStringLiteral("'maxPWMmotorRoll' is out of range (0 to 255)");
    QTest::newRow("hand-written below range")
        << replaced(p, "\"angleOffsetPitch\": 250", "\"angleOffsetPitch\": -8001")
        << QStringLiteral("'angleOffsetPitch' is out of range (-8000 to 8000)");
    // 300 is beyond 255 like the 256 above, but a controller may really hold it, so the profile is
    // taken.
    QTest::newRow("from a controller, out of range")
        << replaced(controller, "\"maxPWMmotorRoll\": 101", "\"maxPWMmotorRoll\": 300")
        << QString();
    QTest::newRow("unknown source") << replaced(p, "{\"format\"", "{\"source\": \"x\", \"format\"")
                                    << QStringLiteral("unknown source 'x'");
    QTest::newRow("other format") << replaced(p, "gimbal-config-profile", "other")
                                  << QStringLiteral("not a version 1");
    QTest::newRow("other version")
        << replaced(p, "\"version\": 1", "\"version\": 2") << QStringLiteral("not a version 1");
    QTest::newRow("not JSON") << QByteArray("gyroRollKp=1") << QStringLiteral("not a JSON object");
    QTest::newRow("array") << QByteArray("[1, 2]") << QStringLiteral("not a JSON object");
    // The bytes FF and FE occur nowhere in valid UTF-8. The text must be refused as a whole, not
    // read with replacement characters.
    QTest::newRow("not UTF-8") << replaced(p, "2026-01-01T00:00:00Z", "2026\xff\xfe")
                               << QStringLiteral("not a JSON object");
}

void ProfilesTest::profileRules()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, error);
    // A Result is true when it holds a value. failure() can be asked in either case, so `why` is
    // taken before the branch and serves both.
    const Result<Profile> profile = Profile::fromJson(json);
    const QString &why = profile.failure().detail;
    if (error.isEmpty()) {
        QVERIFY2(profile, qPrintable(why));
        return;
    }
    QVERIFY(!profile);
    QCOMPARE(profile.failure().kind, Failure::Kind::ProfileInvalid);
    QVERIFY2(why.contains(error), qPrintable(why));
}

void ProfilesTest::controllerProfileRoundTrips()
{
    // The numbers differ from one another, so values that changed places would show in the
    // comparison. -8000 and 8000 lie on the ends of a range and count as inside; 50000, for
    // accTimeConstant, is the one outside. fromJson takes it back only because toJson records the
    // controller as the source.
    const WireValues values = {1, 2, 3, 4, 5, 6, 7, 8, -9, 10, -11, 12, -8000, 8000, 50000};
    const Profile saved = Profile::fromController(values);
    QVERIFY(saved.saved.isValid());
    const Result<Profile> read = Profile::fromJson(saved.toJson());
    QVERIFY2(read, qPrintable(read.failure().detail));
    QCOMPARE(read->wireValues, values);
    QVERIFY(read->readFromController);
    QCOMPARE(read->outOfWindowRange().size(), 1);
    QCOMPARE(read->outOfWindowRange().first()->wireName, "accTimeConstant");
}

// The patterns include the spaces around a value, so " 310 " cannot match inside a longer number.
void ProfilesTest::profileFromReport_data()
{
    QTest::addColumn<QByteArray>("report");
    // Empty: a profile is made; otherwise the error.
    QTest::addColumn<QString>("error");
    QTest::newRow("whole numbers") << TestData::standardReport << QString();
    // 1.2e4 equals 12000, but only plain whole numbers are taken. The error quotes the value as it
    // stands in the report.
    QTest::newRow("exponent") << replaced(TestData::standardReport, " 12000 ", " 1.2e4 ")
                              << QStringLiteral("gyroPitchKd ('1.2e4')");
    // Two faulty values are listed in one error, separated by a comma, instead of stopping at the
    // first.
    QTest::newRow("two parts") << replaced(replaced(TestData::standardReport, " 12000 ", " 1.2e4 "),
                                           " 10000 ", " 10000.0 ")
                               << QStringLiteral("gyroPitchKd ('1.2e4'), gyroRollKd ('10000.0')");
    QTest::newRow("a word") << replaced(TestData::standardReport, " 310 ", " abc ")
                            << QStringLiteral("gyroRollKi ('abc')");
    // Too long for a 64-bit integer; the error still quotes all 40 digits.
    QTest::newRow("40 digits") << replaced(TestData::standardReport, " 310 ",
                                           " 1234567890123456789012345678901234567890 ")
                               << QStringLiteral(
                                      "gyroRollKi ('1234567890123456789012345678901234567890')");
    // The carriage return in the pattern picks the 100 at the end of a line. With 101 there the
    // text is no report at all, so no single value is blamed, yet the kind of failure is the same
    // NotWhole.
    QTest::newRow("bad marker") << replaced(TestData::standardReport, " 100\r", " 101\r")
                                << QStringLiteral("not a parameter report");
}

void ProfilesTest::profileFromReport()
{
    QFETCH(QByteArray, report);
    QFETCH(QString, error);
    const Reply reply = interpretReply(report);
    const Result<Profile> profile = Profile::fromReport(reply);
    const QString &why = profile.failure().detail;
    if (error.isEmpty()) {
        QVERIFY2(profile, qPrintable(why));
        QVERIFY(profile->readFromController);
        // Compared with what interpretReply made of the same report: this checks that the profile
        // takes over the values unchanged, not that the report was parsed correctly.
        QCOMPARE(profile->wireValues, reply.wireValues());
        return;
    }
    QVERIFY(!profile);
    QCOMPARE(profile.failure().kind, Failure::Kind::NotWhole);
    // The whole message is compared, unlike in profileRules, where a part is enough.
    QCOMPARE(why, error);
}

void ProfilesTest::differences_data()
{
    QTest::addColumn<WireValues>("from");
    QTest::addColumn<WireValues>("to");
    QTest::addColumn<QList<int>>("positions");
    const WireValues base = interpretReply(TestData::standardReport).wireValues();
    WireValues first = base;
    // The edited values here and in `ends` have to differ from those of the standard report, or
    // the position would not count as changed.
    first[0] = 0;
    WireValues ends = base;
    // Changes the first and the last position, where a loop with a wrong bound would miss one.
    ends[0] = -1;
    ends[ParameterCount - 1] = 50;
    WireValues all;
    for (int i = 0; i < ParameterCount; ++i)
        all[i] = base[i] + 1;
    QList<int> every;
    for (int i = 0; i < ParameterCount; ++i)
        every.append(i);
    QTest::newRow("same") << base << base << QList<int>{};
    QTest::newRow("first") << base << first << QList<int>{0};
    QTest::newRow("both ends") << base << ends << QList<int>{0, ParameterCount - 1};
    QTest::newRow("all") << base << all << every;
}

void ProfilesTest::differences()
{
    QFETCH(WireValues, from);
    QFETCH(WireValues, to);
    QFETCH(QList<int>, positions);
    const QList<Profiles::ValueChange> changes = Profiles::differences(from, to);
    // QCOMPARE leaves the function on a mismatch, so the loop below can index both lists with the
    // same i.
    QCOMPARE(changes.size(), positions.size());
    for (qsizetype i = 0; i < changes.size(); ++i) {
        QCOMPARE(changes[i].position, positions[i]);
        QCOMPARE(changes[i].from, from[positions[i]]);
        QCOMPARE(changes[i].to, to[positions[i]]);
    }
    // Swapping the two sides must find as many changes.
    QVERIFY(Profiles::differences(to, from).size() == changes.size());
}

// `kind` tells the test what to make and is also the file's name in the folder, except for the
// device.
void ProfilesTest::readIsBounded_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<Failure::Kind>("failure");
    QTest::addColumn<QString>("error");
    QTest::newRow("profile") << QStringLiteral("profile") << Failure::Kind::None << QString();
    QTest::newRow("exactly 1 MiB") << QStringLiteral("1MiB") << Failure::Kind::None << QString();
    // The limit is inclusive: the row above, with exactly MaxProfileBytes, is read, and one byte
    // more is refused.
    QTest::newRow("1 MiB and a byte") << QStringLiteral("1MiB+1") << Failure::Kind::FileRefused
                                      << QStringLiteral("larger than 1048576 bytes");
    QTest::newRow("directory") << QStringLiteral("directory") << Failure::Kind::FileRefused
                               << QStringLiteral("is a directory");
    QTest::newRow("FIFO") << QStringLiteral("fifo") << Failure::Kind::FileRefused
                          << QStringLiteral("is a FIFO");
    QTest::newRow("device") << QStringLiteral("device") << Failure::Kind::FileRefused
                            << QStringLiteral("is a device");
    QTest::newRow("missing") << QStringLiteral("missing") << Failure::Kind::FileRefused
                             << QStringLiteral("No such file");
}

void ProfilesTest::readIsBounded()
{
    QFETCH(QString, kind);
    QFETCH(Failure::Kind, failure);
    QFETCH(QString, error);
    // Nothing is made for "missing": no branch below matches it, so the name stays without a file.
    QString name = path(kind);
    if (kind == QLatin1StringView("profile"))
        QVERIFY(writeFile(name, profileText));
    else if (kind == QLatin1StringView("1MiB"))
        QVERIFY(writeFile(name, QByteArray(ProfileFile::MaxProfileBytes, ' ')));
    else if (kind == QLatin1StringView("1MiB+1"))
        QVERIFY(writeFile(name, QByteArray(ProfileFile::MaxProfileBytes + 1, ' ')));
    else if (kind == QLatin1StringView("directory"))
        QVERIFY(QDir(dir->path()).mkdir(kind));
    else if (kind == QLatin1StringView("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(name).constData(), 0600), 0);
    else if (kind == QLatin1StringView("device"))
        name = QStringLiteral("/dev/null");
    // Opening a FIFO that has no writer blocks in a plain read-only open, so a reader that did
    // that would hang here. /dev/null would read as an empty file if its type were not looked at.
    const Result<QByteArray> contents = ProfileFile::readBounded(name);
    QCOMPARE(contents.failure().kind, failure);
    QVERIFY2(contents.failure().detail.contains(error), qPrintable(contents.failure().detail));
    if (failure == Failure::Kind::None)
        QCOMPARE(*contents, fileContents(name));
}

void ProfilesTest::failedWriteLeavesTheOldFile_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<Failure::Kind>("failure");
    QTest::newRow("cancelled") << QStringLiteral("cancelled") << Failure::Kind::Cancelled;
    // A file size limit fails the write part-way, as a full disk does.
    QTest::newRow("write fails part-way")
        << QStringLiteral("size limit") << Failure::Kind::FileSystemError;
    QTest::newRow("target is a directory")
        << QStringLiteral("directory") << Failure::Kind::FileRefused;
}

void ProfilesTest::failedWriteLeavesTheOldFile()
{
    QFETCH(QString, how);
    QFETCH(Failure::Kind, failure);
    const QString target = path(QStringLiteral("tuned.json"));
    QVERIFY(writeFile(target, profileText));
    // Taken after the old file is written and compared at the end: an equal listing shows that
    // neither a temporary file nor a partial backup stayed behind.
    const QStringList before = entriesOf(dir->path());
    // 64 KiB, well above the 4096 bytes allowed under "size limit", so that write begins and then
    // fails.
    const QByteArray larger(64 * 1024, ' ');
    Failure result;
    if (how == QLatin1StringView("cancelled")) {
        int asked = 0;
        // The callback returns true to cancel. It says so at the first question, and the count of
        // 1 shows that it is not asked again after that.
        result = ProfileFile::writeReplacing(target, larger, [&asked] { return ++asked > 0; });
        QCOMPARE(asked, 1);
        const Failure backup =
            ProfileFile::createBackup(target, backupTime, larger, [] { return true; });
        QCOMPARE(backup.kind, Failure::Kind::Cancelled);
    } else if (how == QLatin1StringView("size limit")) {
        rlimit old = {};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &old), 0);
        rlimit small = old;
        // Only the soft limit is lowered. A process without privileges may raise that again up to
        // the hard limit, but could not raise a lowered hard limit.
        small.rlim_cur = 4096;
        // By default SIGXFSZ ends the process that writes past the limit. Ignored, it lets the
        // write fail with an error that can be reported.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        // No check stands between setting the limit and restoring it: a failing QCOMPARE returns
        // at once and would leave the limit on the whole process, for later tests and for the test
        // log.
        result = ProfileFile::writeReplacing(target, larger);
        const Failure backup = ProfileFile::createBackup(target, backupTime, larger);
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        QCOMPARE(backup.kind, Failure::Kind::FileSystemError);
        QVERIFY2(backup.detail.contains(QStringLiteral("too large")), qPrintable(backup.detail));
    } else {
        // The folder itself is the target here, so the old file to be kept lies inside it.
        result = ProfileFile::writeReplacing(dir->path(), larger);
    }
    QCOMPARE(result.kind, failure);
    QVERIFY(!result.detail.isEmpty());
    QCOMPARE(fileContents(target), profileText);
    QCOMPARE(entriesOf(dir->path()), before);
}

void ProfilesTest::replaceKeepsModeAndFollowsLinks()
{
    const QString target = path(QStringLiteral("tuned.json"));
    const QString link = path(QStringLiteral("link.json"));
    QVERIFY(writeFile(target, "old"));
    QCOMPARE(::chmod(QFile::encodeName(target).constData(), 0640), 0);
    QVERIFY(QFile::link(target, link));
    // A Failure is true when something failed, the reverse of a Result, so "!" means the write
    // succeeded.
    QVERIFY(!ProfileFile::writeReplacing(link, profileText));
    // Renaming a new file onto the link's own name would turn the link into a plain file and leave
    // the target old. The link must stay and the file it points to must change.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(fileContents(target), profileText);
    struct stat status = {};
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &status), 0);
    // The mask drops the file type bits. 0640 was set above so that a mode carried over can be
    // told from the usual 0644 or 0600 of a new file.
    QCOMPARE(status.st_mode & 07777, mode_t(0640));
    QCOMPARE(entriesOf(dir->path()),
             (QStringList{QStringLiteral("link.json"), QStringLiteral("tuned.json")}));
}

void ProfilesTest::readOnlyProfileIsNotReplaced()
{
    const QString target = path(QStringLiteral("kept.json"));
    QVERIFY(writeFile(target, profileText));
    QCOMPARE(::chmod(QFile::encodeName(target).constData(), 0444), 0);
    // A rename onto the file needs write permission for the folder, not for the file, so it would
    // go through here. The refusal has to come from the file's own permissions, and holds for root
    // too.
    const Failure result = ProfileFile::writeReplacing(target, "new");
    QCOMPARE(result.kind, Failure::Kind::FileNotPermitted);
    QVERIFY2(result.detail.contains(target), qPrintable(result.detail));
    QVERIFY2(result.detail.contains(QStringLiteral("read-only (its permissions are r--r--r--)")),
             qPrintable(result.detail));
    QCOMPARE(fileContents(target), profileText);
    QCOMPARE(entriesOf(dir->path()), QStringList{QStringLiteral("kept.json")});
}

void ProfilesTest::foreignProfileIsNotReplaced()
{
    if (::geteuid() != 0)
        QSKIP("giving a file to another user needs root");
    // getpwnam returns static storage that a later lookup may overwrite, so the ids are used
    // before writeReplacing is called.
    const passwd *nobody = ::getpwnam("nobody");
    if (!nobody)
        QSKIP("there is no user nobody here");
    const QString target = path(QStringLiteral("theirs.json"));
    QVERIFY(writeFile(target, profileText));
    QCOMPARE(::chown(QFile::encodeName(target).constData(), nobody->pw_uid, nobody->pw_gid), 0);
    // Everyone may write the file, so its permissions cannot be the ground for the refusal; only
    // the owner is left.
    QCOMPARE(::chmod(QFile::encodeName(target).constData(), 0666), 0);
    const Failure result = ProfileFile::writeReplacing(target, "new");
    QCOMPARE(result.kind, Failure::Kind::FileNotPermitted);
    QVERIFY2(result.detail.contains(target), qPrintable(result.detail));
    QVERIFY2(result.detail.contains(QStringLiteral("belongs to the user nobody")),
             qPrintable(result.detail));
    QCOMPARE(fileContents(target), profileText);
    QCOMPARE(entriesOf(dir->path()), QStringList{QStringLiteral("theirs.json")});
}

void ProfilesTest::backupsAreUnique()
{
    const QString profile = path(QStringLiteral("tuned.json"));
    // The profile's full name, its extension included, then the time and ".json".
    const QString firstName = profile + QStringLiteral(".before-20261215-054618.json");
    // Someone else's file under the first name is never replaced.
    QVERIFY(writeFile(firstName, "mine"));
    QStringList names;
    for (int i = 0; i < 3; ++i) {
        QString backupName;
        // The empty braces pass no cancel callback. The last argument receives the full path that
        // was chosen, which is why only its file name is compared below.
        const Failure backup =
            ProfileFile::createBackup(profile, backupTime, QByteArray::number(i), {}, &backupName);
        QVERIFY2(!backup, qPrintable(backup.detail));
        QCOMPARE(fileContents(backupName), QByteArray::number(i));
        names.append(QFileInfo(backupName).fileName());
    }
    // The time is the same for all three, so a number tells them apart. The plain name is taken by
    // the file above, so counting starts at 2: contents 0, 1 and 2 go to -2, -3 and -4.
    QCOMPARE(names, (QStringList{QStringLiteral("tuned.json.before-20261215-054618-2.json"),
                                 QStringLiteral("tuned.json.before-20261215-054618-3.json"),
                                 QStringLiteral("tuned.json.before-20261215-054618-4.json")}));
    QCOMPARE(fileContents(firstName), QByteArray("mine"));
}

void ProfilesTest::longNames_data()
{
    QTest::addColumn<QString>("name");
    const QString e = QStringLiteral("\u00e9");
    // A file name may have 255 bytes on the usual Linux file systems.
    // ".before-20261215-054618.json" takes 28, so a name of 227 bytes just fits in front of it and
    // 228 has to be cut. With "-2" the ending takes 30, which leaves 225.
    for (const int bytes : {200, 227, 228, 248, 249, 250, 254, 255})
        QTest::addRow("%d bytes", bytes) << nameOfBytes(bytes, QStringLiteral("p"));
    // Of the 227 bytes left for the name, two-byte characters can fill only 226, so a cut at a
    // fixed byte would split one.
    QTest::newRow("255 bytes, two-byte characters") << nameOfBytes(255, e);
    QTest::newRow("254 bytes, two-byte characters") << nameOfBytes(254, e);
}

void ProfilesTest::longNames()
{
    QFETCH(QString, name);
    const QString profile = path(name);
    // The first write creates the file and the second replaces it. At 255 bytes a temporary name
    // made by adding to the profile's own would be too long for the file system.
    QVERIFY(!ProfileFile::writeReplacing(profile, "first"));
    const Failure again = ProfileFile::writeReplacing(profile, profileText);
    QVERIFY2(!again, qPrintable(again.detail));
    QCOMPARE(fileContents(profile), profileText);
    QCOMPARE(entriesOf(dir->path()), QStringList{name});

    QStringList backups;
    for (int i = 0; i < 2; ++i) {
        QString backupPath;
        const Failure backup = ProfileFile::createBackup(profile, backupTime, "b", {}, &backupPath);
        QVERIFY2(!backup, qPrintable(backup.detail));
        const QString backupName = QFileInfo(backupPath).fileName();
        QVERIFY(QFile::encodeName(backupName).size() <= 255);
        QVERIFY2(backupName.contains(QStringLiteral(".before-20261215-054618")),
                 qPrintable(backupName));
        QVERIFY(backupName.endsWith(QStringLiteral(".json")));
        // What is left of the profile's name starts it, cut between whole characters.
        const QString kept = backupName.left(backupName.indexOf(QStringLiteral(".before-")));
        QVERIFY(name.startsWith(kept) && !kept.isEmpty());
        // Half of a two-byte character would be decoded to the replacement character.
        QVERIFY(!kept.contains(QChar::ReplacementCharacter));
        backups.append(backupName);
    }
    QVERIFY(backups.first() != backups.last());
    // Both backups carry the same time, so the second gets a number, and the cut must leave room
    // for it.
    QVERIFY(backups.last().endsWith(QStringLiteral("-2.json")));
    // The profile and its two backups, with nothing else left in the folder.
    QCOMPARE(entriesOf(dir->path()).size(), 3);
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(ProfilesTest)
#include "tst_profiles.moc"

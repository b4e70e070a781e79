// SPDX-License-Identifier: GPL-3.0-or-later
#include "clifixture.h"
#include "cliprocess.h"
#include "testdata.h"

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
    void init();
    void readsAreListedNewestFirst();
    void restorePutsAnEntryBack();
    void badEntryNumberSendsNothing_data();
    void badEntryNumberSendsNothing();
    void unwritableHistoryIsSaidOnce();

private:
    QJsonArray historyJson();
};

void CliHistoryTest::init()
{
    QVERIFY(prepareCase());
    QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
         QStringLiteral("/gimbal-config"))
        .removeRecursively();
    startSimulator();
}

QJsonArray CliHistoryTest::historyJson()
{
    const CliResult listed = runCli({QStringLiteral("history"), QStringLiteral("--json")});
    [&] { QCOMPARE(listed.exitCode, 0); }();
    return QJsonDocument::fromJson(listed.out).array();
}

void CliHistoryTest::readsAreListedNewestFirst()
{
    QCOMPARE(runCli(withPort({QStringLiteral("read")})).exitCode, 0);
    // The same values again add nothing.
    QCOMPARE(runCli(withPort({QStringLiteral("read")})).exitCode, 0);
    QCOMPARE(historyJson().size(), 1);
    const CliResult set = runCli(withPort(
        {QStringLiteral("set"), QStringLiteral("gyroRollKp=15"), QStringLiteral("--write")}));
    QCOMPARE(set.exitCode, 0);
    QCOMPARE(set.err, QByteArray());

    const CliResult plain = runCli({QStringLiteral("history")});
    QCOMPARE(plain.exitCode, 0);
    const QByteArrayList lines = plain.out.trimmed().split('\n');
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines.first().startsWith("1\t"), lines.first().constData());
    QVERIFY(lines.first().contains("\tcli-read\tgyroRollKp: 18000 -> 15000"));
    QVERIFY(lines.last().startsWith("2\t"));
    QVERIFY(lines.last().contains("first on this port"));

    const QJsonArray entries = historyJson();
    QCOMPARE(entries.size(), 2);
    const QJsonObject newest = entries.first().toObject();
    QCOMPARE(newest.value(QStringLiteral("number")).toInt(), 1);
    QCOMPARE(newest.value(QStringLiteral("origin")).toString(), QStringLiteral("cli-read"));
    QCOMPARE(newest.value(QStringLiteral("parameters"))
                 .toObject()
                 .value(QStringLiteral("gyroRollKp"))
                 .toInt(),
             15000);
    QCOMPARE(entries.last()
                 .toObject()
                 .value(QStringLiteral("parameters"))
                 .toObject()
                 .value(QStringLiteral("gyroRollKp"))
                 .toInt(),
             18000);
}

void CliHistoryTest::restorePutsAnEntryBack()
{
    QCOMPARE(runCli(withPort({QStringLiteral("read")})).exitCode, 0);
    QCOMPARE(runCli(withPort({QStringLiteral("set"), QStringLiteral("gyroRollKp=15"),
                              QStringLiteral("--write")}))
                 .exitCode,
             0);
    const CliResult restored = runCli(
        withPort({QStringLiteral("restore"), QStringLiteral("2"), QStringLiteral("--write")}));
    QCOMPARE(restored.exitCode, 0);
    QVERIFY(restored.out.contains("previous values kept in the history"));
    QVERIFY(restored.out.contains("loaded and verified"));
    QVERIFY(restored.out.contains("written to flash"));
    const CliResult read = runCli(withPort({QStringLiteral("read")}));
    QVERIFY2(read.out.contains("gyroRollKp               18    18000"), read.out + read.err);
    const QJsonArray entries = historyJson();
    QCOMPARE(entries.size(), 3);
    QCOMPARE(entries.first()
                 .toObject()
                 .value(QStringLiteral("parameters"))
                 .toObject()
                 .value(QStringLiteral("gyroRollKp"))
                 .toInt(),
             18000);
}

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
    const qsizetype linesBefore = receivedLines(log).size();
    const CliResult restored = runCli(withPort({QStringLiteral("restore"), number}));
    QCOMPARE(restored.exitCode, 2);
    QVERIFY(restored.err.startsWith("gimbal-cli: "));
    QCOMPARE(receivedLines(log).size(), linesBefore);
}

void CliHistoryTest::unwritableHistoryIsSaidOnce()
{
    CliOptions options;
    options.environment.insert(QStringLiteral("XDG_DATA_HOME"), path("data"));
    QVERIFY(QDir().mkpath(path("data")));
    QVERIFY(TestData::writeFile(path("data/gimbal-config"), "a user's file"));
    const CliResult set = runCli(withPort({QStringLiteral("set"), QStringLiteral("gyroRollKp=15"),
                                           QStringLiteral("--write")}),
                                 options);
    QCOMPARE(set.exitCode, 0);
    QCOMPARE(set.err.count("the history is not kept"), 1);
    // A history that cannot be read has no entries to restore: nothing is sent.
    const qsizetype linesBefore = receivedLines(log).size();
    const CliResult restored =
        runCli(withPort({QStringLiteral("restore"), QStringLiteral("1")}), options);
    QCOMPARE(restored.exitCode, 2);
    QCOMPARE(receivedLines(log).size(), linesBefore);
}

QTEST_MAIN(CliHistoryTest)
#include "tst_clihistory.moc"

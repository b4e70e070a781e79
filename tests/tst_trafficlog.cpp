// SPDX-License-Identifier: GPL-3.0-or-later
#include "trafficlog.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

// Checks how TrafficLog writes traffic as text and how it reports a file that it can't open or
// can't fill. The escaping table goes straight to the static escaped(), while the other tests call
// open() first, then record, and then read the file back or ask hasFailed() and errorString().
// Each test builds its own log, so the order of the tests doesn't matter.
class TrafficLogTest : public QObject
{
    Q_OBJECT

private slots:
    void escaping_data();
    void escaping();
    void recordsDirectionAndBytesInOrder();
    void unwritableFileIsReported();
    void fullDiskMarksTheLogIncomplete();
#ifdef Q_OS_UNIX // FIFOs are a Unix matter
    void fifoWithoutReaderIsRefusedAtOnce();
#endif
};

void TrafficLogTest::escaping_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("command") << QByteArray("VMR \n") << QByteArray("VMR \\n");
    QTest::newRow("CR LF") << QByteArray("VMC\r\n") << QByteArray("VMC\\r\\n");
    // The length is given because the zero byte would otherwise end the array after the "a".
    QTest::newRow("zero and XON") << QByteArray("a\0\x11", 3) << QByteArray("a\\x00\\x11");
    QTest::newRow("quote and backslash") << QByteArray("\"\\") << QByteArray("\\\"\\\\");
    QTest::newRow("latin-1") << QByteArray("\xA0\xFF") << QByteArray("\\xa0\\xff");
    QTest::newRow("tab and DEL") << QByteArray("\t\x7F") << QByteArray("\\t\\x7f");
}

void TrafficLogTest::escaping()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, text);
    QCOMPARE(TrafficLog::escaped(bytes), text);
}

void TrafficLogTest::recordsDirectionAndBytesInOrder()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("traffic.log"));
    {
        // The log is destroyed at the end of this block, so the file is read back only after the
        // log is gone.
        TrafficLog log(path);
        QVERIFY(log.open());
        log.recordSent("VMR \nTSM \n");
        log.recordReceived("VMC\r\n");
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // Three lines that each end in a line feed split into four parts, the last one empty. The line
    // feeds inside the sent bytes are escaped and add no parts.
    QCOMPARE(lines.size(), 4);
    QVERIFY(lines[0].startsWith("# "));
    QVERIFY(lines[1].endsWith(" TX \"VMR \\nTSM \\n\""));
    QVERIFY(lines[2].endsWith(" RX \"VMC\\r\\n\""));
    bool ok = false;
    // A failed conversion returns 0.0, which would pass the comparison, so ok has to be checked as
    // well.
    QVERIFY(lines[1].split(' ').first().toDouble(&ok) >= 0.0 && ok);
}

void TrafficLogTest::unwritableFileIsReported()
{
    // /dev/null is not a directory, so no file can be created below it, whatever the user's
    // rights.
    TrafficLog log(QStringLiteral("/dev/null/traffic.log"));
    QVERIFY(!log.open());
    QVERIFY(!log.errorString().isEmpty());
    QVERIFY(!log.hasFailed()); // nothing was lost: there never was a log
}

void TrafficLogTest::fullDiskMarksTheLogIncomplete()
{
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        QSKIP("this system has no /dev/full");
    TrafficLog log(QStringLiteral("/dev/full"));
    QVERIFY(log.open());
    log.recordSent("VMR \n");
    // /dev/full opens normally but refuses the data with "no space left". The log is still alive
    // here, so the error must show right after the record and not first on closing.
    QVERIFY(log.hasFailed());
}

#ifdef Q_OS_UNIX
void TrafficLogTest::fifoWithoutReaderIsRefusedAtOnce()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fifo"));
    QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    TrafficLog log(path);
    QVERIFY(!log.open()); // returns instead of waiting for a reader
    QVERIFY(!log.errorString().isEmpty());
}
#endif

QTEST_APPLESS_MAIN(TrafficLogTest)
#include "tst_trafficlog.moc"

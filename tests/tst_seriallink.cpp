// SPDX-License-Identifier: GPL-3.0-or-later
#include "processclock.h"
#include "pseudoterminalpair.h"
#include "seriallink.h"
#include "testdata.h"
#include "waits.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <poll.h>
#include <thread>
#include <unistd.h>

class SerialLinkTest : public QObject
{
    Q_OBJECT

private slots:
    void lineSettingsApplied();
    void opensByNameWithoutDirectory();
    void bytesPassUnchangedBothWays();
    void writesWithoutPortDoNothing();
    void closeDeliversWhatWasWritten();
    void closedLinkIsQuietAndReleasesDevice();
    void piecesArriveWholeAndInOrder();
    void neverQuietLineIsDeliveredAsItComes();
    void floodIsReadInBoundedChunksWithoutLoss();
    void deviceHeldByAnotherOpenerFails();
    void vanishedDeviceCostsNoCpu();
    void hangUpIsNoticedWithoutAWrite_data();
    void hangUpIsNoticedWithoutAWrite();
    void closeDrainsABurstThatTakesSeconds();
    void closeGivesUpOnADeviceThatStoppedReading();
    void closeIsNotReenteredByWhatArrivesMeanwhile();
    void drainBoundGrowsWithTheQueue_data();
    void drainBoundGrowsWithTheQueue();
    void openFailureSaysWhy_data();
    void openFailureSaysWhy();
};

void SerialLinkTest::lineSettingsApplied()
{
    PseudoTerminalPair pty;
    termios odd = pty.lineSettings();
    cfsetispeed(&odd, B9600);
    cfsetospeed(&odd, B9600);
    odd.c_cflag = (odd.c_cflag & ~CSIZE) | CS7 | PARENB | CSTOPB | CRTSCTS;
    odd.c_iflag |= IXON | IXOFF;
    pty.setLineSettings(odd);

    SerialLink link(pty.devicePath());
    QVERIFY(link.open());
    link.applyControllerLineSettings();
    const termios settings = pty.lineSettings();
    QCOMPARE(cfgetispeed(&settings), speed_t(B115200));
    QCOMPARE(cfgetospeed(&settings), speed_t(B115200));
    QCOMPARE(settings.c_cflag & CSIZE, tcflag_t(CS8));
    QCOMPARE(settings.c_cflag & (PARENB | CSTOPB | CRTSCTS), tcflag_t(0));
    QCOMPARE(settings.c_iflag & (IXON | IXOFF), tcflag_t(0));
}

void SerialLinkTest::opensByNameWithoutDirectory()
{
    PseudoTerminalPair pty;
    // "pts/N" is how a port name without /dev/ looks for a pseudo-terminal.
    SerialLink link(pty.devicePath().mid(QStringLiteral("/dev/").size()));
    QVERIFY2(link.open(), qPrintable(link.errorString()));
}

void SerialLinkTest::bytesPassUnchangedBothWays()
{
    PseudoTerminalPair pty;
    SerialLink link(pty.devicePath());
    QVERIFY(link.open());
    link.applyControllerLineSettings();
    QByteArray every;
    for (int byte = 0; byte < 256; ++byte)
        every.append(char(byte));

    link.write("first ");
    link.write(every);
    link.write(" last");
    QCOMPARE(pty.readAtLeast(every.size() + 11), "first " + every + " last");

    QByteArray received;
    connect(&link, &SerialLink::bytesArrived, this, [&] { received += link.readAll(); });
    pty.write(every);
    QTRY_COMPARE(received, every);
    QCOMPARE(link.readAll(), QByteArray());
}

void SerialLinkTest::writesWithoutPortDoNothing()
{
    PseudoTerminalPair pty;
    SerialLink link(pty.devicePath());
    QCOMPARE(link.write("VMR \n"), -1);
    QCOMPARE(link.readAll(), QByteArray());
    QVERIFY(link.open());
    link.close();
    QCOMPARE(link.write("VMR \n"), -1);
    QCOMPARE(pty.readAvailable(), QByteArray());
}

void SerialLinkTest::closeDeliversWhatWasWritten()
{
    PseudoTerminalPair pty;
    SerialLink link(pty.devicePath());
    QVERIFY(link.open());
    link.applyControllerLineSettings();
    QByteArray edits;
    for (int i = 0; i < 100; ++i)
        edits += "vmp gyroRollKp " + QByteArray::number(i * 1000) + " \n";
    link.write(edits);
    link.close();
    QCOMPARE(pty.readAtLeast(edits.size()), edits);
}

void SerialLinkTest::closedLinkIsQuietAndReleasesDevice()
{
    PseudoTerminalPair pty;
    SerialLink link(pty.devicePath());
    QVERIFY(link.open());
    QSignalSpy notices(&link, &SerialLink::bytesArrived);
    pty.write("VMC\r\n");
    link.close();
    // Bytes that come after the close are not announced: no signal says so.
    Waits::watchNothingHappen();
    QCOMPARE(notices.count(), 0);
    QCOMPARE(link.readAll(), QByteArray());

    SerialLink other(pty.devicePath());
    QVERIFY2(other.open(), qPrintable(other.errorString()));
}

// Pieces with short gaps, as a slow bridge delivers a reply: each is announced as it comes, and
// together they are the reply, nothing lost, doubled or reordered.
void SerialLinkTest::piecesArriveWholeAndInOrder()
{
    PseudoTerminalPair pty;
    SerialLink link(pty.devicePath());
    QVERIFY(link.open());
    QByteArray received;
    int notices = 0;
    connect(&link, &SerialLink::bytesArrived, this, [&] {
        ++notices;
        received += link.readAll();
    });
    const QByteArray report = TestData::standardReport;
    const QByteArrayList pieces = {report.left(20), report.mid(20, 20), report.mid(40)};
    for (const QByteArray &piece : pieces) {
        const qsizetype before = received.size();
        pty.write(piece);
        // Announced before the next piece is written: nothing waits for the line to go quiet.
        QTRY_COMPARE(received.size(), before + piece.size());
    }
    QCOMPARE(received, report);
    QVERIFY(notices >= pieces.size());
    QCOMPARE(link.readAll(), QByteArray());
}

// A line that is never quiet: what it brings is still handed over while it goes on.
void SerialLinkTest::neverQuietLineIsDeliveredAsItComes()
{
    PseudoTerminalPair pty;
    SerialLink link(pty.devicePath());
    QVERIFY(link.open());
    QByteArray received;
    connect(&link, &SerialLink::bytesArrived, this, [&] { received += link.readAll(); });
    QByteArray sent;
    QElapsedTimer sending;
    sending.start();
    // Never quiet for 30 ms; stops once enough has been handed over, or after a second.
    while (received.size() < 20 && sending.elapsed() < 1000) {
        pty.write("x");
        sent += 'x';
        Waits::pace(5);
    }
    QVERIFY2(received.size() >= 20, qPrintable(QString::number(received.size())));
    QVERIFY(sent.startsWith(received));
}

void SerialLinkTest::floodIsReadInBoundedChunksWithoutLoss()
{
    PseudoTerminalPair pty;
    SerialLink link(pty.devicePath());
    QVERIFY(link.open());
    QByteArray flood;
    for (int i = 0; flood.size() < 4 * SerialLink::ReadBufferBytes; ++i)
        flood += QByteArray::number(i) + ' ';
    QByteArray received;
    qsizetype largestChunk = 0;
    connect(&link, &SerialLink::bytesArrived, this, [&] {
        const QByteArray chunk = link.readAll();
        largestChunk = qMax(largestChunk, chunk.size());
        received += chunk;
    });
    qsizetype written = 0;
    QElapsedTimer elapsed;
    elapsed.start();
    while (received.size() < flood.size() && elapsed.elapsed() < 20000) {
        // Only what the line takes now: the reader runs in this same thread.
        const ssize_t n = ::write(pty.fileDescriptor(), flood.constData() + written,
                                  size_t(qMin<qsizetype>(4096, flood.size() - written)));
        if (n > 0)
            written += n;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    QCOMPARE(received.size(), flood.size());
    QVERIFY(received == flood);
    QVERIFY(largestChunk <= SerialLink::ReadBufferBytes);
}

void SerialLinkTest::deviceHeldByAnotherOpenerFails()
{
    PseudoTerminalPair pty;
    SerialLink holder(pty.devicePath());
    QVERIFY(holder.open());
    SerialLink second(pty.devicePath());
    QVERIFY(!second.open());
    QVERIFY(!second.isOpen());
    holder.close();
    QVERIFY(second.open());
}

void SerialLinkTest::vanishedDeviceCostsNoCpu()
{
    PseudoTerminalPair pty;
    SerialLink link(pty.devicePath());
    QVERIFY(link.open());
    QSignalSpy lost(&link, &SerialLink::deviceLost);
    link.write("VMR \n");
    pty.closeControllerEnd();
    QVERIFY(lost.wait());
    QVERIFY(!link.isOpen());

    const qint64 cpuBefore = processCpuTimeMs();
    // A second of a vanished device: no CPU is spent on it meanwhile.
    Waits::watchNothingHappen(1000);
    const qint64 cpuUsed = processCpuTimeMs() - cpuBefore;
    QVERIFY2(cpuUsed < 200, qPrintable(QStringLiteral("%1 ms of CPU while idle").arg(cpuUsed)));

    QElapsedTimer closing;
    closing.start();
    link.close();
    QVERIFY(closing.elapsed() < 1000);
    QCOMPARE(link.write("VMR \n"), -1);
}

void SerialLinkTest::hangUpIsNoticedWithoutAWrite_data()
{
    QTest::addColumn<QByteArray>("writtenBefore");
    QTest::newRow("idle line") << QByteArray();
    QTest::newRow("after a request") << QByteArray("VMR \nTSM \n");
}

void SerialLinkTest::hangUpIsNoticedWithoutAWrite()
{
    QFETCH(QByteArray, writtenBefore);
    PseudoTerminalPair pty;
    SerialLink link(pty.devicePath());
    QVERIFY(link.open());
    link.applyControllerLineSettings();
    if (!writtenBefore.isEmpty()) {
        link.write(writtenBefore);
        QCOMPARE(pty.readAtLeast(writtenBefore.size()), writtenBefore);
    }
    QSignalSpy lost(&link, &SerialLink::deviceLost);
    const qint64 cpuBefore = processCpuTimeMs();
    QElapsedTimer sinceHangUp;
    sinceHangUp.start();
    pty.closeControllerEnd(); // the adapter is pulled out; nothing is written afterwards
    QVERIFY(lost.wait(1000));
    const qint64 noticedAfterMs = sinceHangUp.elapsed();
    QVERIFY(!link.isOpen());
    // Three seconds after the hang-up: no CPU is spent on it meanwhile.
    Waits::watchNothingHappen(int(3000 - sinceHangUp.elapsed()));
    // Ten ticks of 10 ms: the loss is noticed without spinning, on any Qt 6.
    const qint64 cpuUsed = processCpuTimeMs() - cpuBefore;
    qInfo("hang-up noticed after %lld ms; %lld ms of CPU in the 3 s after it",
          static_cast<long long>(noticedAfterMs), static_cast<long long>(cpuUsed));
    QVERIFY2(cpuUsed <= 100,
             qPrintable(QStringLiteral("%1 ms of CPU in the 3 s after a hang-up").arg(cpuUsed)));
    QCOMPARE(lost.count(), 1);
}

void SerialLinkTest::closeDrainsABurstThatTakesSeconds()
{
    PseudoTerminalPair pty;
    SerialLink link(pty.devicePath());
    QVERIFY(link.open());
    link.applyControllerLineSettings();
    // More than the pseudo-terminal buffers, read slowly: draining takes seconds, far longer
    // than the least drain time.
    const QByteArray burst(160 * 1024, 'v');
    QByteArray delivered;
    std::atomic<bool> closed{false};
    std::thread controller([&] {
        // Reads slowly: 4600 bytes each 100 ms, four times what a 115200-baud line delivers.
        while (delivered.size() < burst.size()) {
            pollfd readable{pty.fileDescriptor(), POLLIN, 0};
            ::poll(&readable, 1, 100);
            char buffer[4600];
            const ssize_t n = ::read(pty.fileDescriptor(), buffer, sizeof buffer);
            if (n > 0)
                delivered.append(buffer, n);
            else if (closed)
                break;
            Waits::paceThisThread(100);
        }
    });
    link.write(burst);
    link.close();
    closed = true;
    controller.join();
    QCOMPARE(delivered.size(), burst.size());
}

void SerialLinkTest::closeGivesUpOnADeviceThatStoppedReading()
{
    PseudoTerminalPair pty;
    SerialLink link(pty.devicePath());
    QVERIFY(link.open());
    link.write(QByteArray(256 * 1024, 'v')); // far more than the driver takes without a reader
    QElapsedTimer closing;
    closing.start();
    link.close();
    // Half a second without progress ends it, not the minutes the queue would need.
    QVERIFY2(closing.elapsed() < 3000, qPrintable(QString::number(closing.elapsed())));
    QVERIFY(!link.isOpen());
}

// An answer that lands while close() waits for the queue must not reach a handler that would
// close or write again from inside that wait (Qt for Windows dereferences its freed notifier).
void SerialLinkTest::closeIsNotReenteredByWhatArrivesMeanwhile()
{
    PseudoTerminalPair pty;
    SerialLink link(pty.devicePath());
    QVERIFY(link.open());
    int reached = 0;
    const auto closeAgain = [&] {
        ++reached;
        link.write("VMR \n");
        link.close();
    };
    connect(&link, &SerialLink::bytesArrived, this, closeAgain);
    connect(&link, &SerialLink::deviceLost, this, closeAgain);
    link.write(QByteArray(256 * 1024, 'v')); // more than the driver takes: close has to wait
    pty.write(QByteArray(600, 'a'));
    link.close();
    QVERIFY(!link.isOpen());
    QCOMPARE(reached, 0);
}

void SerialLinkTest::drainBoundGrowsWithTheQueue_data()
{
    QTest::addColumn<qint64>("queuedBytes");
    QTest::addColumn<int>("boundMs");
    QTest::newRow("nothing") << qint64(0) << 500;
    QTest::newRow("a line") << qint64(30) << 500;
    QTest::newRow("2880 bytes: 250 ms on the wire") << qint64(2880) << 500;
    QTest::newRow("5760 bytes: 500 ms on the wire") << qint64(5760) << 1000;
    QTest::newRow("a burst of 192000 bytes") << qint64(192000) << 33332;
}

void SerialLinkTest::drainBoundGrowsWithTheQueue()
{
    QFETCH(qint64, queuedBytes);
    QFETCH(int, boundMs);
    QCOMPARE(SerialLink::drainBoundMs(queuedBytes), boundMs);
}

void SerialLinkTest::openFailureSaysWhy_data()
{
    QTest::addColumn<bool>("held");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing device") << false << QStringLiteral("does not exist");
    QTest::newRow("held by another program") << true << QStringLiteral("in use by another program");
}

void SerialLinkTest::openFailureSaysWhy()
{
    QFETCH(bool, held);
    QFETCH(QString, reason);
    PseudoTerminalPair pty;
    QProcess holder;
    QString device = QStringLiteral("/dev/ttyGIMBAL-NOT-THERE");
    std::unique_ptr<SerialLink> first;
    if (held) {
        device = pty.devicePath();
        // Another program keeps the device open on a descriptor of its own...
        holder.start(QStringLiteral("/bin/sh"),
                     {QStringLiteral("-c"),
                      QStringLiteral("exec 3<>\"$0\"; echo held; exec sleep 30"), device});
        QVERIFY(holder.waitForReadyRead(5000));
        // ...and an opener takes the port's lock, so the next open is refused.
        first = std::make_unique<SerialLink>(device);
        QVERIFY(first->open());
    }
    SerialLink second(device);
    QVERIFY(!second.open());
    const QString why = second.openFailureReason();
    QVERIFY2(why.contains(reason), qPrintable(why));
    if (held) {
        QVERIFY2(why.contains(QStringLiteral("(pid %1)").arg(holder.processId())), qPrintable(why));
        holder.kill();
        holder.waitForFinished();
    }
}

QTEST_GUILESS_MAIN(SerialLinkTest)
#include "tst_seriallink.moc"

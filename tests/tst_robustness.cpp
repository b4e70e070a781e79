// SPDX-License-Identifier: GPL-3.0-or-later
#include "lineflood.h"
#include "portdiagnosis.h"
#include "simulatorprocess.h"
#include "testdata.h"
#include "waits.h"
#include "windowharness.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <unistd.h>

namespace {

using TestData::readRequestBytes;

// AddressSanitizer holds freed memory in quarantine, so resident size says nothing there; its
// leak checker watches memory instead.
#ifdef GIMBAL_SANITIZED_BUILD
constexpr bool residentSizeIsMeaningful = false;
#else
constexpr bool residentSizeIsMeaningful = true;
#endif
const QByteArray goodReport = TestData::standardReport;

qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot).size());
}

// An edit waits this long at most for its line; a window that starved under the flood would send
// it only after the flood.
constexpr int EditDeadlineMs = 5000;

} // namespace

class RobustnessTest : public QObject
{
    Q_OBJECT

private slots:
    void floodKeepsWindowResponsive_data();
    void floodKeepsWindowResponsive();
    void badRepliesWriteNothing_data();
    void badRepliesWriteNothing();
    void deviceVanishes_data();
    void deviceVanishes();
    void thousandConnectionsLeakNothing();
};

void RobustnessTest::floodKeepsWindowResponsive_data()
{
    QTest::addColumn<bool>("fullSpeed");
    QTest::newRow("115200 baud") << false;
    QTest::newRow("as fast as the line takes it") << true;
}

void RobustnessTest::floodKeepsWindowResponsive()
{
    QFETCH(bool, fullSpeed);
    ConnectedWindow h;
    QSpinBox *box = h.spinBox("accspinBox");
    qint64 residentAfterWarmUp = 0;
    int edits = 0;
    QByteArray unexpected;
    {
        LineFlood flood(h.controller().fileDescriptor(), fullSpeed);
        long long floodedWhenLastEditWentOut = 0;
        QElapsedTimer running;
        running.start();
        while (running.elapsed() < 10000) {
            // An edit every quarter second while the flood goes on.
            Waits::pace(250);
            if (residentAfterWarmUp == 0 && running.elapsed() > 2000)
                residentAfterWarmUp = residentKiB();
            // An edit as the user makes it: a key event through the event queue.
            if (box->value() == box->maximum())
                box->setValue(0);
            QCoreApplication::postEvent(
                box, new QKeyEvent(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier));
            // The read-back that Connect schedules comes due during the flood; it may go out
            // before the edit.
            QByteArray sent;
            while (!(sent.startsWith("vmp accTimeConstant ") && sent.endsWith('\n'))) {
                const QByteArray more = h.sentBytes(1, EditDeadlineMs);
                if (more.isEmpty())
                    break;
                sent += more;
                sent.replace(readRequestBytes, QByteArray());
            }
            floodedWhenLastEditWentOut = flood.bytesWritten();
            ++edits;
            if (sent.count('\n') != 1 || !sent.startsWith("vmp accTimeConstant "))
                unexpected += sent;
        }
        // The edits went out while the flood went on: the window kept reading it (the line takes
        // more only when it does) and its edits did not wait for the flood to end. How long an
        // edit takes under the flood is bench_flood's figure.
        QTRY_VERIFY2_WITH_TIMEOUT(flood.bytesWritten() > floodedWhenLastEditWentOut,
                                  "the window stopped reading the flood", EditDeadlineMs);
    }
    QVERIFY(edits > 0);
    const qint64 growthKiB = residentKiB() - residentAfterWarmUp;
    qInfo("%d edits, resident growth after warm-up %lld KiB", edits, growthKiB);
    QVERIFY2(!residentSizeIsMeaningful || growthKiB < 8 * 1024,
             qPrintable(QStringLiteral("grew by %1 KiB").arg(growthKiB)));
    QVERIFY2(unexpected.isEmpty(), unexpected.left(200).constData());

    // Once the far end behaves again (what the flood left has been delivered), the next proper
    // report is applied.
    Waits::watchNothingHappen();
    h.window().controller().handleReplies();
    h.fireReadBack();
    QCOMPARE(h.sentBytes(readRequestBytes.size()).right(readRequestBytes.size()), readRequestBytes);
    h.controller().write(goodReport);
    QTRY_VERIFY(h.window().areParametersLoaded());
    QCOMPARE(h.spinBox("RollPspinBox")->value(), 18);
}

void RobustnessTest::badRepliesWriteNothing_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QStringList>("shown");
    const QStringList unchanged;
    QTest::newRow("garbage") << QByteArray("\x01\xff\x80 ~~~ \x7f\r\n") << unchanged;
    QTest::newRow("half a report") << goodReport.left(30) << unchanged;
    // Words no controller sends make the whole report untrustworthy: nothing of it is shown.
    QTest::newRow("letters") << QByteArray("a b c d e f g h i j k l m n o 100 z") << unchanged;
    QTest::newRow("nan and inf")
        << QByteArray("nan nan inf inf -inf nan nan nan nan nan nan nan nan nan nan 100\n")
        << unchanged;
    QTest::newRow("huge")
        << QByteArray("99999999999 1e300 99999999999 2147483647 99999 2147483647 2147483647 "
                      "2147483647 2147483647 2147483647 2147483647 2147483647 2147483647 "
                      "2147483647 2147483647 100\n")
        << unchanged;
    QTest::newRow("in range")
        << QByteArray("99999 99999 99999 2147483647 99999 2147483647 2147483647 "
                      "2147483647 2147483647 2147483647 2147483647 2147483647 2147483647 "
                      "2147483647 2147483647 100\n")
        << QStringList{QStringLiteral("99"),  QStringLiteral("99.99"), QStringLiteral("99"),
                       QStringLiteral("99"),  QStringLiteral("99.99"), QStringLiteral("99"),
                       QStringLiteral("255"), QStringLiteral("255"),   QStringLiteral("100"),
                       QStringLiteral("100"), QStringLiteral("100"),   QStringLiteral("100"),
                       QStringLiteral("80"),  QStringLiteral("80"),    QStringLiteral("50")};
    QTest::newRow("negative")
        << QByteArray("-5000 -5000 -5000 -5000 -5000 -5000 -5 -5 -500 -500 -500 -500 -9000 "
                      "-9000 -5 100\n")
        << QStringList{QStringLiteral("0"),    QStringLiteral("0.00"), QStringLiteral("0"),
                       QStringLiteral("0"),    QStringLiteral("0.00"), QStringLiteral("0"),
                       QStringLiteral("0"),    QStringLiteral("0"),    QStringLiteral("-100"),
                       QStringLiteral("-100"), QStringLiteral("-100"), QStringLiteral("-100"),
                       QStringLiteral("-80"),  QStringLiteral("-80"),  QStringLiteral("0")};
}

void RobustnessTest::badRepliesWriteNothing()
{
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, shown);
    ConnectedWindow h;
    h.fireReadBack();
    QCOMPARE(h.sentBytes(readRequestBytes.size()), readRequestBytes);
    // Start from other values so that every change is visible.
    for (QSpinBox *box : h.window().findChildren<QSpinBox *>()) {
        const QSignalBlocker blocker(box);
        box->setValue(box->minimum() + 1);
    }
    const auto boxTexts = [&] {
        QStringList texts;
        for (const Protocol::Parameter &parameter : Protocol::parameterTable())
            texts.append(h.window()
                             .findChild<QAbstractSpinBox *>(QLatin1StringView(parameter.boxName))
                             ->text());
        return texts;
    };
    const QStringList before = boxTexts();
    h.controller().write(reply);
    // A reply that must change nothing: no signal says it was dropped.
    Waits::watchNothingHappen();
    QCOMPARE(boxTexts(), shown.isEmpty() ? before : shown);
    QCOMPARE(h.bytesSentMeanwhile(), QByteArray());
}

void RobustnessTest::deviceVanishes_data()
{
    // What starts what the pulled device interrupts; typing alone needs nothing.
    QTest::addColumn<QByteArray>("starting");
    // Whether the report arrives first: then Read, Write and Calibrate stay enabled throughout.
    QTest::addColumn<bool>("parametersLoaded");
    QTest::newRow("read-back") << QByteArray("read-back") << false;
    QTest::newRow("after the read-back") << QByteArray("read-back") << true;
    QTest::newRow("calibration") << QByteArray("calibration") << false;
    QTest::newRow("typing") << QByteArray() << false;
}

void RobustnessTest::deviceVanishes()
{
    QFETCH(QByteArray, starting);
    QFETCH(bool, parametersLoaded);
    // The window knows the adapter by a stable name, as udev gives one; the device behind it
    // goes away and comes back as a new pseudo-terminal.
    QTemporaryDir dir;
    const QString stableName = dir.filePath(QStringLiteral("ttyGIMBAL"));
    auto device = std::make_unique<PseudoTerminalPair>();
    QVERIFY(QFile::link(device->devicePath(), stableName));
    WindowHarness h(stableName);
    h.clickConnect();
    QVERIFY(h.window().isConnected());

    if (starting == "read-back")
        h.fireReadBack();
    else if (starting == "calibration")
        h.window().controller().calibrate();
    if (parametersLoaded) {
        QCOMPARE(device->readAtLeast(readRequestBytes.size()), readRequestBytes);
        device->write(goodReport);
        QTRY_VERIFY(h.window().areParametersLoaded());
    }
    QSpinBox *box = h.spinBox("RollPOWERspinBox");
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("12"));
    device.reset(); // pulled out
    QTest::keyClicks(box, QStringLiteral("0"));
    // The window says so by itself, as after Disconnect.
    QTRY_VERIFY_WITH_TIMEOUT(!h.window().isConnected(), 1000);
    QCOMPARE(h.statusLabel()->text(), QStringLiteral("Connected was closed!"));
    QCOMPARE(h.statusLabel()->styleSheet(), QStringLiteral("color:red"));
    QVERIFY(h.button("OpenpushButton")->isEnabled());
    QVERIFY(h.portList()->isEnabled());
    for (const char *command : {"ReadpushButton", "WritepushButton", "CompensatepushButton"})
        QCOMPARE(h.button(command)->isEnabled(), parametersLoaded);
    h.clickDisconnect(); // nothing left to do

    device = std::make_unique<PseudoTerminalPair>(); // plugged in again
    QFile::remove(stableName);
    QVERIFY(QFile::link(device->devicePath(), stableName));
    h.clickConnect();
    QVERIFY(h.window().isConnected());
    h.fireReadBack();
    QCOMPARE(device->readAtLeast(readRequestBytes.size()), readRequestBytes);
    device->write(goodReport);
    QTRY_VERIFY(h.window().areParametersLoaded());
}

void RobustnessTest::thousandConnectionsLeakNothing()
{
    SimulatorProcess simulator;
    QVERIFY(simulator.isRunning());
    WindowHarness h(simulator.devicePath());
    h.clickConnect();
    h.clickDisconnect();
    // Qt Serial Port's UUCP lock for this device; other tests may hold locks of their own.
    const QString lockFile =
        QStringLiteral("/var/lock/") + PortDiagnosis::lockFileName(simulator.devicePath());
    const bool lockedBefore = QFileInfo::exists(lockFile);
    const int descriptorsBefore = openDescriptors();
    const qint64 residentBefore = residentKiB();
    for (int i = 0; i < 1000; ++i) {
        h.clickConnect();
        h.spinBox("accspinBox")->setValue(i % 50);
        h.clickDisconnect();
    }
    QVERIFY(!h.window().isConnected());
    QCOMPARE(openDescriptors(), descriptorsBefore);
    QCOMPARE(QFileInfo::exists(lockFile), lockedBefore);
    const qint64 growthKiB = residentKiB() - residentBefore;
    QVERIFY2(!residentSizeIsMeaningful || growthKiB < 4 * 1024,
             qPrintable(QStringLiteral("grew by %1 KiB").arg(growthKiB)));
}

QTEST_MAIN(RobustnessTest)
#include "tst_robustness.moc"

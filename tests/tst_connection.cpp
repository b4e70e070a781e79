#include "modaldialogs.h"
#include "portlist.h"
#include "seriallink.h"
#include "windowharness.h"

#include <QElapsedTimer>
#include <QTest>

namespace {

const QString cannotOpen =
    QStringLiteral("Can't open the specified serial port, please check whether it is occupied!");

struct WidgetStates
{
    bool portList, connect, disconnect, read, write, calibrate;
    bool operator==(const WidgetStates &o) const
    {
        return portList == o.portList && connect == o.connect && disconnect == o.disconnect &&
               read == o.read && write == o.write && calibrate == o.calibrate;
    }
};

WidgetStates widgetStates(WindowHarness &h)
{
    return {h.portList()->isEnabled(),
            h.button("OpenpushButton")->isEnabled(),
            h.button("ClosepushButton")->isEnabled(),
            h.button("ReadpushButton")->isEnabled(),
            h.button("WritepushButton")->isEnabled(),
            h.button("CompensatepushButton")->isEnabled()};
}

constexpr WidgetStates allEnabled{true, true, true, true, true, true};

} // namespace

namespace QTest {
template <> char *toString(const WidgetStates &s)
{
    return qstrdup(QString::asprintf("list %d connect %d disconnect %d read %d write %d "
                                     "calibrate %d",
                                     s.portList, s.connect, s.disconnect, s.read, s.write,
                                     s.calibrate)
                       .toLatin1()
                       .constData());
}
} // namespace QTest

class ConnectionTest : public QObject
{
    Q_OBJECT

private slots:
    void connectOpensPortAndWaitsForParameters();
    void connectFailure_data();
    void connectFailure();
    void heldPortRefusesEveryAttempt();
    void disconnectWhenNotConnectedDoesNothing_data();
    void disconnectWhenNotConnectedDoesNothing();
    void disconnectClosesAndReleasesPort();
    void reconnectAfterDisconnect();
    void closingWindowHandsOverWrittenBytes();
    void vanishedDeviceIsShownAsDisconnected();
    void givenPortsComeFirst();
};

void ConnectionTest::connectOpensPortAndWaitsForParameters()
{
    WindowHarness h;
    h.clickConnect();
    QVERIFY(h.window().isConnected());
    QCOMPARE(h.statusLabel()->text(), QStringLiteral("Connecting……"));
    QCOMPARE(h.statusLabel()->styleSheet(), QStringLiteral("color:blue"));
    QCOMPARE(widgetStates(h), (WidgetStates{false, false, true, false, false, false}));
    const termios line = h.controller().lineSettings();
    QCOMPARE(cfgetospeed(&line), speed_t(B115200));
    QCOMPARE(line.c_cflag & CSIZE, tcflag_t(CS8));
    QCOMPARE(line.c_cflag & (PARENB | CSTOPB | CRTSCTS), tcflag_t(0));
    // Nothing goes out until the read-back timer fires.
    QCOMPARE(h.bytesSentMeanwhile(), QByteArray());
    QVERIFY(!h.window().isReadPending());
}

void ConnectionTest::connectFailure_data()
{
    QTest::addColumn<QStringList>("ports");
    QTest::newRow("no port listed") << QStringList{};
    QTest::newRow("no such device") << QStringList{QStringLiteral("/dev/does-not-exist")};
}

void ConnectionTest::connectFailure()
{
    QFETCH(QStringList, ports);
    MainWindow window(ports);
    QLabel *label = window.statusBar()->findChild<QLabel *>();
    ModalDialogAnswerer answerer(ModalDialogAnswerer::pressKey(Qt::Key_Return));
    QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("OpenpushButton")),
                      Qt::LeftButton);
    QCOMPARE(answerer.boxesSeen(), 1);
    const SeenMessageBox &box = answerer.boxes().first();
    QCOMPARE(box.title, QStringLiteral("ERROR"));
    QCOMPARE(box.text, cannotOpen);
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttonTexts, QStringList{QStringLiteral("OK")});
    QVERIFY(!window.isConnected());
    QCOMPARE(label->text(), QStringLiteral("Not connected !"));
    QCOMPARE(label->styleSheet(), QStringLiteral("color:red"));
    for (QWidget *widget : window.findChildren<QWidget *>())
        QVERIFY(widget->isEnabled());
    // The read-back slot finds no port and sends nothing, without crashing.
    QMetaObject::invokeMethod(&window, "aniateTimeout");
    QVERIFY(window.isReadPending());
}

void ConnectionTest::heldPortRefusesEveryAttempt()
{
    WindowHarness h;
    SerialLink otherProgram(h.controller().devicePath());
    QVERIFY(otherProgram.open());
    ModalDialogAnswerer answerer(ModalDialogAnswerer::pressKey(Qt::Key_Escape));
    h.clickConnect();
    h.clickConnect();
    QCOMPARE(answerer.boxesSeen(), 2);
    QCOMPARE(answerer.boxes().last().text, cannotOpen);
    QVERIFY(!h.window().isConnected());
    QCOMPARE(widgetStates(h), allEnabled);

    otherProgram.close();
    h.clickConnect();
    QCOMPARE(answerer.boxesSeen(), 2);
    QVERIFY(h.window().isConnected());
}

void ConnectionTest::disconnectWhenNotConnectedDoesNothing_data()
{
    QTest::addColumn<int>("earlierDisconnects");
    QTest::addColumn<bool>("failedConnectFirst");
    QTest::newRow("at start-up") << 0 << false;
    QTest::newRow("after a failed connect") << 0 << true;
    QTest::newRow("after a disconnect") << 1 << false;
}

void ConnectionTest::disconnectWhenNotConnectedDoesNothing()
{
    QFETCH(int, earlierDisconnects);
    QFETCH(bool, failedConnectFirst);
    WindowHarness h;
    if (failedConnectFirst) {
        SerialLink otherProgram(h.controller().devicePath());
        QVERIFY(otherProgram.open());
        ModalDialogAnswerer answerer(ModalDialogAnswerer::pressKey(Qt::Key_Return));
        h.clickConnect();
    }
    if (earlierDisconnects > 0) {
        h.clickConnect();
        h.clickDisconnect();
    }
    const QString text = h.statusLabel()->text();
    const QString style = h.statusLabel()->styleSheet();
    const WidgetStates before = widgetStates(h);
    h.clickDisconnect();
    QCOMPARE(h.statusLabel()->text(), text);
    QCOMPARE(h.statusLabel()->styleSheet(), style);
    QCOMPARE(widgetStates(h), before);
    QVERIFY(!h.window().isConnected());
}

void ConnectionTest::disconnectClosesAndReleasesPort()
{
    WindowHarness h;
    h.clickConnect();
    h.clickDisconnect();
    QVERIFY(!h.window().isConnected());
    QCOMPARE(h.statusLabel()->text(), QStringLiteral("Connected was closed!"));
    QCOMPARE(h.statusLabel()->styleSheet(), QStringLiteral("color:red"));
    // Read, Write and Calibrate keep the state Connect gave them.
    QCOMPARE(widgetStates(h), (WidgetStates{true, true, true, false, false, false}));
    SerialLink otherProgram(h.controller().devicePath());
    QVERIFY(otherProgram.open());
}

void ConnectionTest::reconnectAfterDisconnect()
{
    WindowHarness h;
    h.clickConnect();
    h.clickDisconnect();
    h.clickConnect();
    QVERIFY(h.window().isConnected());
    QCOMPARE(h.statusLabel()->text(), QStringLiteral("Connecting……"));
    h.invoke("aniateTimeout");
    QCOMPARE(h.sentBytes(10), QByteArray("VMR \nTSM \n"));
}

void ConnectionTest::closingWindowHandsOverWrittenBytes()
{
    auto pty = std::make_unique<PseudoTerminalPair>();
    {
        MainWindow window(QStringList{pty->devicePath()});
        QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("OpenpushButton")),
                          Qt::LeftButton);
        window.findChild<QSpinBox *>(QStringLiteral("accspinBox"))->setValue(9);
    }
    QCOMPARE(pty->readAtLeast(23), QByteArray("vmp accTimeConstant 9 \n"));
    SerialLink otherProgram(pty->devicePath());
    QVERIFY(otherProgram.open());
}

void ConnectionTest::vanishedDeviceIsShownAsDisconnected()
{
    WindowHarness h;
    h.clickConnect();
    const WidgetStates connecting = widgetStates(h);
    h.controller().closeControllerEnd();
    QTRY_VERIFY_WITH_TIMEOUT(!h.window().isConnected(), 1000);
    QCOMPARE(h.statusLabel()->text(), QStringLiteral("Connected was closed!"));
    QCOMPARE(h.statusLabel()->styleSheet(), QStringLiteral("color:red"));
    QVERIFY(!h.statusBar()->currentMessage().isEmpty());
    WidgetStates expected = connecting;
    expected.portList = expected.connect = true;
    QCOMPARE(widgetStates(h), expected);
    h.spinBox("RollPspinBox")->setValue(3); // goes nowhere, harms nothing
    h.clickDisconnect();
    QCOMPARE(widgetStates(h), expected);
}

void ConnectionTest::givenPortsComeFirst()
{
    const QStringList given = {QStringLiteral("/dev/pts/7"), QStringLiteral("ttyVIRTUAL")};
    const QStringList enumerated = {QStringLiteral("ttyS0"), QStringLiteral("ttyUSB0")};
    QCOMPARE(portChoices(given, enumerated), given + enumerated);
    QCOMPARE(portChoices({}, enumerated), enumerated);
    MainWindow window([&] { return portChoices(given, enumerated); });
    auto *combo = window.findChild<QComboBox *>(QStringLiteral("comboBox"));
    QCOMPARE(combo->itemText(0), given.first());
    QCOMPARE(combo->itemText(3), enumerated.last());
}

QTEST_MAIN(ConnectionTest)
#include "tst_connection.moc"

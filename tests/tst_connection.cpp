// SPDX-License-Identifier: GPL-3.0-or-later
#include "modaldialogs.h"
#include "portlist.h"
#include "seriallink.h"
#include "testdata.h"
#include "windowharness.h"

#include <QAbstractItemView>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The main text is the same for each failed connect; the particular reason is in the box's
// informative text.
const QString cannotOpen =
    QStringLiteral("Can't open the specified serial port, please check whether it is occupied!");

// One snapshot of the enabled states, so that a test compares all six at once. The values are
// given by position, so a new field must also be added to the comparison, to widgetStates, to
// toString and to each braced list.
struct WidgetStates
{
    bool portList, connect, disconnect, read, write, calibrate;
    bool operator==(const WidgetStates &o) const
    {
        return portList == o.portList && connect == o.connect && disconnect == o.disconnect &&
               read == o.read && write == o.write && calibrate == o.calibrate;
    }
};

// The initialisers follow the order of the fields; since all are bool, a swapped pair would still
// compile.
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
// QCOMPARE prints both snapshots through this when they differ, and frees the text with delete[],
// which is why it is made by qstrdup. The specialisation must come before the first QCOMPARE of
// this type.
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

// Each test makes its own window, mostly through WindowHarness, whose controller() gives the
// device path and the far end of the line. A SerialLink or a child process opened on the same path
// plays the competing program. Error boxes are modal and block the click that raises them, so a
// ModalDialogAnswerer has to exist before that click.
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
    void portHeldByAnotherProgramIsNamed();
    void permissionDeniedSaysHowToFix_data();
    void permissionDeniedSaysHowToFix();
    void portListFollowsTheHardware();
    void portListShowsWholeNames();
};

void ConnectionTest::connectOpensPortAndWaitsForParameters()
{
    WindowHarness h;
    h.clickConnect();
    QVERIFY(h.window().isConnected());
    QCOMPARE(h.statusLabel()->text(), QStringLiteral("Connecting……"));
    QCOMPARE(h.statusLabel()->styleSheet(), QStringLiteral("color:blue"));
    // While connecting, Disconnect is the one control left to the user.
    QCOMPARE(widgetStates(h), (WidgetStates{false, false, true, false, false, false}));
    // Read from the terminal itself, so this checks what was really set on the line: 115200 baud,
    // eight data bits, no parity, one stop bit and no hardware flow control.
    const termios line = h.controller().lineSettings();
    QCOMPARE(cfgetospeed(&line), speed_t(B115200));
    QCOMPARE(line.c_cflag & CSIZE, tcflag_t(CS8));
    QCOMPARE(line.c_cflag & (PARENB | CSTOPB | CRTSCTS), tcflag_t(0));
    // Nothing goes out until the read-back timer fires.
    QCOMPARE(h.bytesSentMeanwhile(), QByteArray());
    QVERIFY(!h.window().isReadPending());
}

// The reasons are fragments, looked for anywhere in the informative text.
void ConnectionTest::connectFailure_data()
{
    QTest::addColumn<QStringList>("ports");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no port listed") << QStringList{} << QStringLiteral("No serial port is chosen");
    QTest::newRow("no such device") << QStringList{QStringLiteral("/dev/does-not-exist")}
                                    << QStringLiteral("/dev/does-not-exist does not exist");
}

// Builds the window directly, because the port must be missing or must not exist.
void ConnectionTest::connectFailure()
{
    QFETCH(QStringList, ports);
    QFETCH(QString, reason);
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
    QVERIFY2(box.informativeText.contains(reason), qPrintable(box.informativeText));
    QVERIFY(!window.isConnected());
    QCOMPARE(label->text(), QStringLiteral("Not connected !"));
    QCOMPARE(label->styleSheet(), QStringLiteral("color:red"));
    // A failed connect must leave no widget disabled.
    for (QWidget *widget : window.findChildren<QWidget *>())
        QVERIFY(widget->isEnabled());
    // The read-back slot finds no port and sends nothing, without crashing.
    emit window.controller().readBackDue();
    // The read counts as pending even though no port was open to send it through.
    QVERIFY(window.isReadPending());
}

// The second click shows that a refusal leaves the window able to try again and be refused in the
// same way. Once the other holder closes the port, the same window connects.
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
    // Still two: the successful attempt raised no box.
    QCOMPARE(answerer.boxesSeen(), 2);
    QVERIFY(h.window().isConnected());
}

// Three ways to be without a connection, each leaving its own text and button states behind.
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
        // The other holder and the answerer live for this block alone; what stays behind is the
        // window after its refused attempt.
        SerialLink otherProgram(h.controller().devicePath());
        QVERIFY(otherProgram.open());
        ModalDialogAnswerer answerer(ModalDialogAnswerer::pressKey(Qt::Key_Return));
        h.clickConnect();
    }
    if (earlierDisconnects > 0) {
        h.clickConnect();
        h.clickDisconnect();
    }
    // The expected values are taken from the window itself just before the click, since they
    // differ from one data row to the next.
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
    // The port was refused to others while held, so a second open succeeding proves that it was
    // released.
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
    h.fireReadBack();
    // Two requests of five bytes each, counting the space and the newline. A port left unusable by
    // the first disconnect would fail here.
    QCOMPARE(h.sentBytes(10), QByteArray("VMR \nTSM \n"));
}

// A value set just before the window is destroyed must still reach the other end.
void ConnectionTest::closingWindowHandsOverWrittenBytes()
{
    // Declared outside the block so that the terminal outlives the window and can be read
    // afterwards.
    auto pty = std::make_unique<PseudoTerminalPair>();
    {
        MainWindow window(QStringList{pty->devicePath()});
        QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("OpenpushButton")),
                          Qt::LeftButton);
        // Changing the box is enough to send the command; the window is destroyed right after it.
        window.findChild<QSpinBox *>(QStringLiteral("accspinBox"))->setValue(9);
    }
    // The command is 23 bytes long, with its trailing space and newline.
    QCOMPARE(pty->readAtLeast(23), QByteArray("vmp accTimeConstant 9 \n"));
    // Destroying the window must release the port as well.
    SerialLink otherProgram(pty->devicePath());
    QVERIFY(otherProgram.open());
}

void ConnectionTest::vanishedDeviceIsShownAsDisconnected()
{
    WindowHarness h;
    h.clickConnect();
    const WidgetStates connecting = widgetStates(h);
    // Closing the far end stands in for unplugging the device.
    h.controller().closeControllerEnd();
    // The window learns of the loss through the event loop, so the check is repeated for up to a
    // second.
    QTRY_VERIFY_WITH_TIMEOUT(!h.window().isConnected(), 1000);
    QCOMPARE(h.statusLabel()->text(), QStringLiteral("Connected was closed!"));
    QCOMPARE(h.statusLabel()->styleSheet(), QStringLiteral("color:red"));
    QVERIFY(!h.statusBar()->currentMessage().isEmpty());
    // Compared with the connecting state, the port list and Connect come back. Disconnect stays
    // enabled, and Read, Write and Calibrate stay disabled.
    WidgetStates expected = connecting;
    expected.portList = expected.connect = true;
    QCOMPARE(widgetStates(h), expected);
    h.spinBox("RollPspinBox")->setValue(3); // goes nowhere, harms nothing
    // With the connection already gone, Disconnect must change nothing.
    h.clickDisconnect();
    QCOMPARE(widgetStates(h), expected);
}

// Ports given by the user come before the enumerated ones, each group in its own order, both in
// portChoices and in the combo box.
void ConnectionTest::givenPortsComeFirst()
{
    const QStringList given = {QStringLiteral("/dev/pts/7"), QStringLiteral("ttyVIRTUAL")};
    const QStringList enumerated = {QStringLiteral("ttyS0"), QStringLiteral("ttyUSB0")};
    QCOMPARE(portChoices(given, enumerated), given + enumerated);
    QCOMPARE(portChoices({}, enumerated), enumerated);
    MainWindow window([&] { return portChoices(given, enumerated); });
    auto *combo = window.findChild<QComboBox *>(QStringLiteral("comboBox"));
    QCOMPARE(combo->itemText(0), given.first());
    // Two given and two enumerated ports make index 3 the last one.
    QCOMPARE(combo->itemText(3), enumerated.last());
}

// Uses a real second process, because the box has to name the holder by program and process id.
void ConnectionTest::portHeldByAnotherProgramIsNamed()
{
    WindowHarness h;
    QProcess otherProgram;
    otherProgram.start(QStringLiteral(GIMBAL_CLI_PATH),
                       {QStringLiteral("--port"), h.controller().devicePath(),
                        QStringLiteral("--timeout"), QStringLiteral("30"), QStringLiteral("read")});
    QVERIFY(otherProgram.waitForStarted());
    // It holds the port once its first request arrives.
    QCOMPARE(h.sentBytes(TestData::readRequestBytes.size(), 10000), TestData::readRequestBytes);
    // Taken while the process runs; QProcess reports 0 once it has ended.
    const qint64 holder = otherProgram.processId();
    ModalDialogAnswerer answerer(ModalDialogAnswerer::pressKey(Qt::Key_Return));
    h.clickConnect();
    // Ended before the checks, since a failing check returns from the test at once.
    otherProgram.kill();
    otherProgram.waitForFinished();
    QCOMPARE(answerer.boxesSeen(), 1);
    const SeenMessageBox &box = answerer.boxes().first();
    QCOMPARE(box.text, cannotOpen);
    QVERIFY2(box.informativeText.contains(QStringLiteral("gimbal-cli (pid %1)").arg(holder)),
             qPrintable(box.informativeText));
}

// The group is the one that will own the device. Advice to join it makes sense for dialout but not
// for root's group.
void ConnectionTest::permissionDeniedSaysHowToFix_data()
{
    QTest::addColumn<QByteArray>("group");
    QTest::addColumn<QString>("advice");
    QTest::newRow("the dialout group may use it")
        << QByteArray("dialout") << QStringLiteral("sudo usermod -aG dialout $USER");
    QTest::newRow("only root's group may")
        << QByteArray("root") << QStringLiteral("joining a group will not help");
}

void ConnectionTest::permissionDeniedSaysHowToFix()
{
    QFETCH(QByteArray, group);
    QFETCH(QString, advice);
    // Changing the device's owner and the process's own identity both need root.
    if (::geteuid() != 0)
        QSKIP("needs root to act as an unprivileged user");
    const struct passwd *nobody = ::getpwnam("nobody");
    const struct group *owner = ::getgrnam(group.constData());
    if (!nobody || !owner)
        QSKIP("this system lacks the user nobody or the group");
    WindowHarness h;
    const QByteArray device = QFile::encodeName(h.controller().devicePath());
    // With root as owner and mode 0660, the group decides who else may open the device; nobody,
    // stripped of groups, may not.
    QCOMPARE(::chown(device.constData(), 0, owner->gr_gid), 0);
    QCOMPARE(::chmod(device.constData(), 0660), 0);

    // The window runs as the user nobody, in no group, for the one Connect.
    std::vector<gid_t> groups(size_t(::getgroups(0, nullptr)));
    // The earlier call with size 0 returned the number of groups, and this one fills the list,
    // kept for the way back.
    QVERIFY(::getgroups(int(groups.size()), groups.data()) >= 0);
    // The order matters: the user id goes last, because without root's the process could no longer
    // change its groups. Changing just the effective ids leaves the real user id in place, so root
    // can be regained.
    QCOMPARE(::setgroups(0, nullptr), 0);
    QCOMPARE(::setegid(nobody->pw_gid), 0);
    QCOMPARE(::seteuid(nobody->pw_uid), 0);
    ModalDialogAnswerer answerer(ModalDialogAnswerer::pressKey(Qt::Key_Return));
    h.clickConnect();
    // Regains the user id first, as the other two calls need it. No check stands between the
    // switch and this line: a failing one would return and leave the later tests running as
    // nobody.
    const bool restored =
        ::seteuid(0) == 0 && ::setegid(0) == 0 && ::setgroups(groups.size(), groups.data()) == 0;
    QVERIFY(restored);

    QCOMPARE(answerer.boxesSeen(), 1);
    const SeenMessageBox &box = answerer.boxes().first();
    QCOMPARE(box.text, cannotOpen);
    QVERIFY2(box.informativeText.contains(QStringLiteral("permission denied")),
             qPrintable(box.informativeText));
    QVERIFY2(box.informativeText.contains(advice), qPrintable(box.informativeText));
    QVERIFY(!h.window().isConnected());
}

// The lambda captures enumerated by reference, so assigning to it acts as plugging and unplugging;
// the window sees the change when the list is opened.
void ConnectionTest::portListFollowsTheHardware()
{
    QStringList enumerated = {QStringLiteral("ttyUSB0"), QStringLiteral("ttyACM0")};
    const QStringList given = {QStringLiteral("/dev/pts/9")};
    MainWindow window([&] { return portChoices(given, enumerated); });
    // A popup needs a window that is on screen.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *combo = window.findChild<QComboBox *>(QStringLiteral("comboBox"));
    combo->setCurrentIndex(2); // ttyACM0
    QCOMPARE(combo->toolTip(), QStringLiteral("ttyACM0"));

    // Unplugged, and a new adapter arrives under another name.
    enumerated = {QStringLiteral("ttyACM0"), QStringLiteral("ttyUSB1")};
    // Opening the list reads the ports again. ttyACM0 moves from index 2 to index 1, so the choice
    // must be kept by name and not by position.
    QTest::mouseClick(combo, Qt::LeftButton);
    QStringList shown;
    for (int i = 0; i < combo->count(); ++i)
        shown.append(combo->itemText(i));
    QCOMPARE(shown, given + enumerated);
    QCOMPARE(combo->currentText(), QStringLiteral("ttyACM0"));
    QCOMPARE(combo->toolTip(), QStringLiteral("ttyACM0"));
    // Closed so that the key press below opens the list afresh.
    combo->hidePopup();

    // The chosen port went away too: the list still follows, and F4 opens it as well.
    enumerated = {QStringLiteral("ttyUSB2")};
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_F4);
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->itemText(0), given.first());
    QCOMPARE(combo->itemText(1), QStringLiteral("ttyUSB2"));
    // The chosen port is gone, and which one replaces it is left open here; the tool tip just has
    // to match it.
    QCOMPARE(combo->toolTip(), combo->currentText());
    combo->hidePopup();
}

// A long name may be cut off in the closed box, so the tool tip gives it in full and the opened
// list must be wide enough for it.
void ConnectionTest::portListShowsWholeNames()
{
    const QString longName = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI");
    MainWindow window(QStringList{longName, QStringLiteral("ttyS0")});
    auto *combo = window.findChild<QComboBox *>(QStringLiteral("comboBox"));
    QCOMPARE(combo->toolTip(), longName);
    // Measured in the list's own font, which may differ from that of the box.
    const QFontMetrics metrics(combo->view()->font());
    QVERIFY(combo->view()->minimumWidth() >= metrics.horizontalAdvance(longName));
}

// Makes the application object, then runs the slots in the order of their declaration. The moc
// include below is needed because the class with Q_OBJECT is defined in a source file.
QTEST_MAIN(ConnectionTest)
#include "tst_connection.moc"

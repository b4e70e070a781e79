// SPDX-License-Identifier: GPL-3.0-or-later
#include "manualclockworld.h"
#include "simulatorprocess.h"
#include "testdata.h"
#include "waits.h"
#include "windowharness.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

using TestData::readRequestBytes;

using TestData::fileContents;
using TestData::reportWith;

// Takes a snapshot of what the boxes show, as "objectName=text", so that a test can compare the
// window before and after an event in one step. It reads the text rather than the value because
// QAbstractSpinBox, the common base of whole-number and decimal boxes, has no value(). The object
// name in each entry shows which box changed when a comparison fails.
QStringList boxTexts(MainWindow &window)
{
    QStringList texts;
    for (QAbstractSpinBox *box : window.findChildren<QAbstractSpinBox *>())
        texts.append(box->objectName() + u'=' + box->text());
    return texts;
}

} // namespace

// Tests the main window from both ends: it works the boxes and buttons, plays the board by writing
// replies to the far end of the port, and compares the bytes sent and the texts shown. Most tests
// build a ConnectedWindow and move the read-back and its retries on by hand, through
// fireReadBack() and expireReadRetry(), so they need not wait for real timers. The others run a
// simulator process, and two of those let the real timers run. Each test builds its own window, so
// no state passes from one to the next.
class WindowLogicTest : public QObject
{
    Q_OBJECT

private slots:
    // A slot whose name ends in _data is not a test of its own: Qt Test calls it first, to fill
    // the table of rows for the test with the same name.
    void everyBoxSendsItsLine_data();
    void everyBoxSendsItsLine();
    void typingSendsEveryIntermediateValue();
    void equalValueSendsNothing();
    void disconnectedWindowSendsNothing();
    void readButtonRequestsParameters();
    void writeNeedsParametersFirst();
    void writeAfterReport();
    void reportFillsBoxesWithoutWritingBack();
    void shownValuesAreRoundedAndClamped_data();
    void shownValuesAreRoundedAndClamped();
    void reportInPiecesIsApplied();
    void reportWithInvalidMarkerIsDropped();
    void reportWhileNoneIsPendingIsIgnored();
    void untrustworthyReportIsAskedAgain_data();
    void untrustworthyReportIsAskedAgain();
    void garbledAnswersAreNamed();
    void messageHidesLabelUntilItTimesOut();
    void acknowledgementsAreAnsweredWhenever_data();
    void acknowledgementsAreAnsweredWhenever();
    void calibrationHandshakeWithSimulator();
    void reportFromAdapterInPiecesWithSimulator();
    void reportFromSlowBridgeWithSimulator();
    void valueSentWhileTheBoardStartsIsNotConfirmed();
    void garbageBetweenRepliesChangesNothing();
    void readDuringCalibrationFinishesIt_data();
    void readDuringCalibrationFinishesIt();
    void readButtonAsksAgainWhenUnanswered();
    void dataQueuedBeforeDisconnectIsHarmless();
    void automaticReadBackAfterReconnectWithSimulator();
    void silentControllerIsAskedAgainThenNamed();
    void answerToARetryEndsTheRetries();
    void silentSimulatorIsNamedWithRealTimers();
    void readOnASilentBoardSaysSo();
    void readInNoAnswerAsksAgain();
    void keepStillHoldsUntilTheLastAcknowledgement_data();
    void keepStillHoldsUntilTheLastAcknowledgement();
    void unacknowledgedCalibrationEndsAtItsDeadline();
};

void WindowLogicTest::everyBoxSendsItsLine_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<double>("value");
    QTest::addColumn<QByteArray>("line");
    // The box name serves as the row's name too, so a failure names the box.
    const auto row = [](const char *box, double value, const char *line) {
        QTest::newRow(box) << QString::fromLatin1(box) << value << QByteArray(line);
    };
    // P and D values go out times 1000, so 12 becomes 12000.
    row("RollPspinBox", 12, "vmp gyroRollKp 12000 \n");
    row("RollIdoubleSpinBox", 2.01, "vmp gyroRollKi 2010 \n");
    row("RollDspinBox", 7, "vmp gyroRollKd 7000 \n");
    // Power goes out unscaled, and so do the RC limits and the time constant below.
    row("RollPOWERspinBox", 255, "vmp maxPWMmotorRoll 255 \n");
    row("PitchPspinBox", 99, "vmp gyroPitchKp 99000 \n");
    row("PitchIdoubleSpinBox", 0.5, "vmp gyroPitchKi 500 \n");
    row("PitchDspinBox", 1, "vmp gyroPitchKd 1000 \n");
    row("PitchPOWERspinBox", 80, "vmp maxPWMmotorPitch 80 \n");
    row("RollrcminspinBox", -100, "vmp minRCRoll -100 \n");
    row("RollrcmaxspinBox", 100, "vmp maxRCRoll 100 \n");
    row("PitchrcminspinBox", -1, "vmp minRCPitch -1 \n");
    row("PitchrcmaxspinBox", 42, "vmp maxRCPitch 42 \n");
    // Offsets go out times 100, sign included: -12 becomes -1200.
    row("RolloffsetspinBox", -12, "vmp angleOffsetRoll -1200 \n");
    row("PitchoffsetspinBox", 80, "vmp angleOffsetPitch 8000 \n");
    row("accspinBox", 50, "vmp accTimeConstant 50 \n");
}

void WindowLogicTest::everyBoxSendsItsLine()
{
    QFETCH(QString, box);
    QFETCH(double, value);
    QFETCH(QByteArray, line);
    ConnectedWindow h;
    const QString labelBefore = h.statusLabel()->text();
    // The same table serves both kinds of box. A name that yields no decimal box is looked up as a
    // whole-number box, whose rows hold whole values, so the cast to int loses nothing.
    if (auto *decimal = h.decimalBox(box.toLatin1()))
        decimal->setValue(value);
    else
        h.spinBox(box.toLatin1())->setValue(int(value));
    // Comparing the expected length first and then asking for anything further splits the check in
    // two: the right line went out, and nothing came after it.
    QCOMPARE(h.sentBytes(line.size()), line);
    QCOMPARE(h.bytesSentMeanwhile(), QByteArray());
    // An edit is not a read: it must leave the status label alone and start no wait for a report.
    QCOMPARE(h.statusLabel()->text(), labelBefore);
    QVERIFY(!h.window().isReadPending());
}

void WindowLogicTest::typingSendsEveryIntermediateValue()
{
    ConnectedWindow h;
    QSpinBox *box = h.spinBox("RollPspinBox");
    // With the old text selected, the first key replaces it. Without this the digits would be
    // added to what the box already shows.
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("25"));
    // The box changes on each key: "2" makes it 2 and sends 2000, then "5" makes it 25 and sends
    // 25000.
    const QByteArray expected = "vmp gyroRollKp 2000 \nvmp gyroRollKp 25000 \n";
    QCOMPARE(h.sentBytes(expected.size()), expected);
}

void WindowLogicTest::equalValueSendsNothing()
{
    ConnectedWindow h;
    h.spinBox("accspinBox")->setValue(0);
    // The decimal boxes show two places, so 0.001 rounds to 0.00, which is what a new window
    // holds. The value does not change, and so there is nothing to send.
    h.decimalBox("RollIdoubleSpinBox")->setValue(0.001);
    QCOMPARE(h.bytesSentMeanwhile(), QByteArray());
}

void WindowLogicTest::disconnectedWindowSendsNothing()
{
    ConnectedWindow h;
    // Load a report first, so that the silence below comes from the closed port and not from a
    // window that still lacks its parameters.
    h.readBack(reportWith({}));
    h.clickDisconnect();
    // Setting a box to the value it already has would emit no signal and prove nothing. Going to
    // the maximum, or to the minimum when it is already there, makes each box really change.
    for (QSpinBox *box : h.window().findChildren<QSpinBox *>())
        box->setValue(box->value() == box->maximum() ? box->minimum() : box->maximum());
    h.decimalBox("PitchIdoubleSpinBox")->setValue(3.5);
    for (const char *button : {"ReadpushButton", "WritepushButton", "CompensatepushButton"}) {
        // The buttons stay enabled without a connection. That has to be checked before the click,
        // as a click on a disabled button does nothing and the test would pass for the wrong
        // reason.
        QVERIFY(h.button(button)->isEnabled());
        QTest::mouseClick(h.button(button), Qt::LeftButton);
    }
    QCOMPARE(h.bytesSentMeanwhile(), QByteArray());
    QCOMPARE(h.statusLabel()->text(), QStringLiteral("Connected was closed!"));
    QCOMPARE(h.statusLabel()->styleSheet(), QStringLiteral("color:red"));
    QVERIFY(!h.window().isReadPending());
}

void WindowLogicTest::readButtonRequestsParameters()
{
    ConnectedWindow h;
    h.readBack(reportWith({}));
    // Start from a style other than blue, so that the blue below must come from the click.
    h.statusLabel()->setStyleSheet(QStringLiteral("border-width:0px"));
    QTest::mouseClick(h.button("ReadpushButton"), Qt::LeftButton);
    QVERIFY(h.window().isReadPending());
    QCOMPARE(h.sentBytes(readRequestBytes.size()), readRequestBytes);
    QCOMPARE(h.statusLabel()->styleSheet(), QStringLiteral("color:blue"));
    // Parameters are already loaded, so asking again keeps the connected text. A window that has
    // none yet shows "Connecting……" instead, as readInNoAnswerAsksAgain() checks.
    QCOMPARE(h.statusLabel()->text(), QStringLiteral("Connected successful!"));
}

void WindowLogicTest::writeNeedsParametersFirst()
{
    ConnectedWindow h;
    // Calls the controller directly because the Write button is disabled until a report has been
    // applied. The controller has to refuse by itself, whatever the button allows.
    h.window().controller().writeToFlash();
    QCOMPARE(h.bytesSentMeanwhile(), QByteArray());
    QCOMPARE(h.statusBar()->currentMessage(), QString());
}

void WindowLogicTest::writeAfterReport()
{
    ConnectedWindow h;
    h.readBack(reportWith({}));
    // Clears the message left by the first read, so that the one checked below belongs to the
    // write.
    h.statusBar()->clearMessage();
    QTest::mouseClick(h.button("WritepushButton"), Qt::LeftButton);
    // The board's word that the write is done: a report to a later request.
    QCOMPARE(h.sentBytes(5 + readRequestBytes.size()), "VMW \n" + readRequestBytes);
    // The controller itself sent the read request after "VMW \n", and this report answers it. The
    // success message waits for that answer and is not shown merely because the command was sent.
    h.controller().write(reportWith({}));
    QTRY_COMPARE(h.statusBar()->currentMessage(), QStringLiteral("Write the data successfully!"));
    QCOMPARE(h.statusBar()->styleSheet(), QStringLiteral("color:blue"));
    QCOMPARE(h.statusLabel()->styleSheet(), QStringLiteral("border-width:0px"));
    QCOMPARE(h.statusLabel()->text(), QStringLiteral("Connected successful!"));
}

void WindowLogicTest::reportFillsBoxesWithoutWritingBack()
{
    ConnectedWindow h;
    h.readBack(reportWith({}));
    // These are the values reportWith({}) carries when no part is replaced, already scaled down
    // for display. Other tests lean on them: 18 for RollPspinBox and 7 for accspinBox mean that an
    // unchanged report was applied.
    QCOMPARE(h.spinBox("PitchPspinBox")->value(), 20);
    QCOMPARE(h.decimalBox("PitchIdoubleSpinBox")->text(), QStringLiteral("0.29"));
    QCOMPARE(h.spinBox("PitchDspinBox")->value(), 12);
    QCOMPARE(h.spinBox("RollPspinBox")->value(), 18);
    QCOMPARE(h.decimalBox("RollIdoubleSpinBox")->text(), QStringLiteral("0.31"));
    QCOMPARE(h.spinBox("RollDspinBox")->value(), 10);
    QCOMPARE(h.spinBox("PitchPOWERspinBox")->value(), 120);
    QCOMPARE(h.spinBox("RollPOWERspinBox")->value(), 110);
    QCOMPARE(h.spinBox("PitchrcminspinBox")->value(), -45);
    QCOMPARE(h.spinBox("PitchrcmaxspinBox")->value(), 45);
    QCOMPARE(h.spinBox("RollrcminspinBox")->value(), -30);
    QCOMPARE(h.spinBox("RollrcmaxspinBox")->value(), 30);
    QCOMPARE(h.spinBox("RolloffsetspinBox")->value(), -3);
    QCOMPARE(h.spinBox("PitchoffsetspinBox")->value(), 5);
    QCOMPARE(h.spinBox("accspinBox")->value(), 7);
    // A read must not change the controller: nothing is echoed.
    QCOMPARE(h.bytesSentMeanwhile(), QByteArray());

    QCOMPARE(h.statusBar()->currentMessage(), QStringLiteral("Read the data successfully!"));
    QCOMPARE(h.statusBar()->styleSheet(), QStringLiteral("color:blue"));
    QCOMPARE(h.statusLabel()->text(), QStringLiteral("Connected successful!"));
    QCOMPARE(h.statusLabel()->styleSheet(), QStringLiteral("border-width:0px"));
    for (const char *button : {"ReadpushButton", "WritepushButton", "CompensatepushButton"})
        QVERIFY(h.button(button)->isEnabled());
    QVERIFY(!h.button("OpenpushButton")->isEnabled());
    QVERIFY(h.window().areParametersLoaded());

    // The boxes work normally again afterwards.
    h.spinBox("accspinBox")->setValue(8);
    // The report left 7 in this box, so 8 is a change and is sent. The expected line is 23 bytes
    // long. If the blocking of signals during the fill were left on, nothing would arrive here.
    QCOMPARE(h.sentBytes(23), QByteArray("vmp accTimeConstant 8 \n"));
}

void WindowLogicTest::shownValuesAreRoundedAndClamped_data()
{
    // The position counts the values of a report from zero: 0 is PitchPspinBox and 14, used by
    // other tests, is accspinBox.
    QTest::addColumn<int>("position");
    QTest::addColumn<QByteArray>("part");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("shown");
    QTest::newRow("power clamped to 255")
        << 7 << QByteArray("300") << QStringLiteral("RollPOWERspinBox") << QStringLiteral("255");
    // 12345 / 1000 is 12.345, and a whole-number box shows 12.
    QTest::newRow("P truncated") << 0 << QByteArray("12345") << QStringLiteral("PitchPspinBox")
                                 << QStringLiteral("12");
    // 5 / 1000 is 0.005, halfway between two values the box can show, and it goes up to 0.01
    // rather than down to 0.00.
    QTest::newRow("I rounded up") << 1 << QByteArray("5") << QStringLiteral("PitchIdoubleSpinBox")
                                  << QStringLiteral("0.01");
    // -500 / 1000 is -0.5, below the box's minimum of zero.
    QTest::newRow("I negative clamped")
        << 4 << QByteArray("-500") << QStringLiteral("RollIdoubleSpinBox")
        << QStringLiteral("0.00");
    // Offsets are divided by 100: -9999 gives -99.99, which is held at -80.
    QTest::newRow("angle clamped") << 13 << QByteArray("-9999")
                                   << QStringLiteral("PitchoffsetspinBox") << QStringLiteral("-80");
    // The largest value a qint32 can hold is still a valid number, so the report is accepted and
    // only the display is limited. One more makes the whole report invalid, as
    // untrustworthyReportIsAskedAgain_data() has it.
    QTest::newRow("rc clamped") << 11 << QByteArray("2147483647")
                                << QStringLiteral("RollrcmaxspinBox") << QStringLiteral("100");
}

void WindowLogicTest::shownValuesAreRoundedAndClamped()
{
    QFETCH(int, position);
    QFETCH(QByteArray, part);
    QFETCH(QString, box);
    QFETCH(QString, shown);
    ConnectedWindow h;
    h.readBack(reportWith({{position, part}}));
    // Compares the text, so that the rounding to two places is covered, and finds either kind of
    // box through their common base class.
    QCOMPARE(h.window().findChild<QAbstractSpinBox *>(box)->text(), shown);
    // What is shown can now differ from what the board holds, for example 255 against 300. That
    // difference must not be sent to the board as if the user had made an edit.
    QCOMPARE(h.bytesSentMeanwhile(), QByteArray());
}

void WindowLogicTest::reportInPiecesIsApplied()
{
    ConnectedWindow h;
    // Starts the read-back at once instead of after its delay. The report is written by hand
    // below, so that it can be cut up.
    h.fireReadBack();
    const QByteArray report = reportWith({});
    // Cuts at bytes 25 and 50, with pauses of 5 ms, so the window has to keep the beginning until
    // the rest has come. Nothing may be applied or thrown away on a part of a report.
    h.controller().write(report.left(25));
    Waits::pace(5);
    h.controller().write(report.mid(25, 25));
    Waits::pace(5);
    h.controller().write(report.mid(50));
    QTRY_VERIFY(h.window().areParametersLoaded());
    QCOMPARE(h.spinBox("accspinBox")->value(), 7);
}

void WindowLogicTest::reportWithInvalidMarkerIsDropped()
{
    ConnectedWindow h;
    const QStringList before = boxTexts(h.window());
    // The second argument replaces the marker that ends a report. The fifteen values are the usual
    // ones, so the marker alone is the reason to drop them.
    h.readBack(reportWith({}, "101"));
    QCOMPARE(boxTexts(h.window()), before);
    QVERIFY(!h.window().areParametersLoaded());
    // To the user the window is still connecting: a dropped report brings no message and does not
    // enable Write.
    QCOMPARE(h.statusLabel()->text(), QStringLiteral("Connecting……"));
    QCOMPARE(h.statusBar()->currentMessage(), QString());
    QVERIFY(!h.button("WritepushButton")->isEnabled());
}

void WindowLogicTest::reportWhileNoneIsPendingIsIgnored()
{
    ConnectedWindow h;
    const QStringList before = boxTexts(h.window());
    // A complete and valid report, so that the lack of a request is the one reason to ignore it.
    h.controller().write(reportWith({}));
    // An unasked report must change nothing: no signal says it was ignored.
    Waits::watchNothingHappen();
    QCOMPARE(boxTexts(h.window()), before);
    QVERIFY(!h.window().isReadPending());
    QVERIFY(!h.window().areParametersLoaded());
}

void WindowLogicTest::untrustworthyReportIsAskedAgain_data()
{
    QTest::addColumn<QByteArray>("report");
    QByteArrayList words = reportWith({}).trimmed().split(' ');
    // Moves the marker from the end to the front. The words and their number stay the same and
    // just the order is wrong, so counting words is not enough to reject this row.
    words.prepend(words.takeLast());
    QTest::newRow("bad marker") << reportWith({}, "101");
    // trimmed() took the line end off, so it is put back; otherwise the row would test an
    // unfinished line.
    QTest::newRow("marker first") << words.join(' ') + "\r\n";
    QTest::newRow("a word") << reportWith({{3, "abc"}});
    // Forty digits overflow 64 bits as well, so reading the number into a wider integer and
    // checking the range afterwards would not do.
    QTest::newRow("40 digits") << reportWith({{1, QByteArray(40, '9')}});
    // One above 2147483647, the largest qint32. Cut to 32 bits it would turn negative and still
    // look like a value.
    QTest::newRow("beyond qint32") << reportWith({{11, "2147483648"}});
}

// Neither shown nor a base for an edit: the window asks again, and takes the next good report.
void WindowLogicTest::untrustworthyReportIsAskedAgain()
{
    QFETCH(QByteArray, report);
    ConnectedWindow h;
    const QStringList before = boxTexts(h.window());
    h.fireReadBack();
    QCOMPARE(h.sentBytes(readRequestBytes.size()), readRequestBytes);
    h.controller().write(report);
    // The bad report ends the wait for this request, though nothing from it is used.
    QTRY_VERIFY(!h.window().isReadPending());
    QCOMPARE(boxTexts(h.window()), before);
    QVERIFY(!h.window().areParametersLoaded());
    QCOMPARE(h.statusLabel()->text(), QStringLiteral("Connecting……"));
    QVERIFY(!h.button("WritepushButton")->isEnabled());
    // The next request waits for the retry timer and does not follow at once, so a port that sends
    // nonsense is not answered with a stream of requests.
    QCOMPARE(h.bytesSentMeanwhile(), QByteArray());

    // Acts as the retry timer running out. The request that follows is the same as the first.
    h.expireReadRetry();
    QCOMPARE(h.sentBytes(readRequestBytes.size()), readRequestBytes);
    QVERIFY(h.window().isReadPending());
    // 9 instead of the usual 7 shows that the values come from this second report and not from the
    // rejected one.
    h.controller().write(reportWith({{14, "9"}}));
    QTRY_VERIFY(h.window().areParametersLoaded());
    QCOMPARE(h.spinBox("accspinBox")->value(), 9);
    QCOMPARE(h.spinBox("RollPspinBox")->value(), 18);
    QCOMPARE(h.statusLabel()->text(), QStringLiteral("Connected successful!"));
}

void WindowLogicTest::garbledAnswersAreNamed()
{
    ConnectedWindow h;
    h.fireReadBack();
    // fireReadBack() sent the first request and each expiry in the loop sends the next one. The
    // expiry at the end of the last round has no attempt left, so it names the trouble instead.
    for (int attempt = 1; attempt <= MainWindow::ReadBackAttempts; ++attempt) {
        QCOMPARE(h.sentBytes(readRequestBytes.size()), readRequestBytes);
        // Something does answer each time, which is why the final text speaks of garbled answers
        // and not of no answer, as it does in silentControllerIsAskedAgainThenNamed().
        h.controller().write(reportWith({}, "101"));
        QTRY_VERIFY(!h.window().isReadPending());
        QCOMPARE(h.statusLabel()->text(), QStringLiteral("Connecting……"));
        h.expireReadRetry();
    }
    QCOMPARE(h.statusLabel()->text(),
             QStringLiteral("Garbled answers: baud rate, cable, or another device on the port?"));
    QCOMPARE(h.statusLabel()->styleSheet(), QStringLiteral("color:red"));
    QVERIFY(h.statusLabel()->toolTip().contains(QStringLiteral("115200 baud")));
    QCOMPARE(h.bytesSentMeanwhile(), QByteArray());
    // Giving up on the read does not close the port; the user can still disconnect.
    QVERIFY(h.button("ClosepushButton")->isEnabled());
}

void WindowLogicTest::messageHidesLabelUntilItTimesOut()
{
    ConnectedWindow h;
    // isVisible() is false for any child of a window that is not shown. Without this the first
    // check below would pass whatever the label did.
    h.window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&h.window()));
    h.readBack(reportWith({}));
    QVERIFY(!h.statusLabel()->isVisible());
    // The label comes back when the message times out, which has to happen within 3 s.
    QTRY_VERIFY_WITH_TIMEOUT(h.statusLabel()->isVisible(), 3000);
    QCOMPARE(h.statusBar()->currentMessage(), QString());
    QCOMPARE(h.statusLabel()->text(), QStringLiteral("Connected successful!"));
}

void WindowLogicTest::acknowledgementsAreAnsweredWhenever_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("labelStyle");
    const QString blue = QStringLiteral("color:blue");
    // The board's acknowledgements drive the calibration: VMGC is answered with VMAC, VMAC with
    // VMC, and VMC ends it. The rows use both CR LF and LF line ends, as either can arrive.
    QTest::newRow("VMGC") << QByteArray("VMGC\r\n") << QByteArray("VMAC \n")
                          << QStringLiteral("Connecting……") << QString() << blue;
    QTest::newRow("VMAC") << QByteArray("VMAC\n") << QByteArray("VMC \n")
                          << QStringLiteral("Connecting……") << QString() << blue;
    // The last acknowledgement gets no answer. It reports success and sets the connected text even
    // though no report has been read in this test.
    QTest::newRow("VMC") << QByteArray("VMC\r\n") << QByteArray()
                         << QStringLiteral("Connected successful!")
                         << QStringLiteral("Calibrated successful!") << blue;
    // Both lines come in one piece, so one round of reading has to handle each of them, in order.
    QTest::newRow("two in one chunk")
        << QByteArray("VMGC\r\nVMAC\r\n") << QByteArray("VMAC \nVMC \n")
        << QStringLiteral("Connecting……") << QString() << blue;
}

void WindowLogicTest::acknowledgementsAreAnsweredWhenever()
{
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, answer);
    QFETCH(QString, label);
    QFETCH(QString, message);
    QFETCH(QString, labelStyle);
    // No calibration is started here: an acknowledgement is answered whenever it comes, so the
    // window need not remember having asked.
    ConnectedWindow h;
    // A colour the window does not use here, so that blue at the end shows the reply set the
    // style.
    h.statusLabel()->setStyleSheet(QStringLiteral("color:green"));
    h.controller().write(reply);
    if (!answer.isEmpty())
        QCOMPARE(h.sentBytes(answer.size()), answer);
    else // nothing is sent in answer; no signal says so
        Waits::watchNothingHappen();
    QCOMPARE(h.bytesSentMeanwhile(), QByteArray());
    QCOMPARE(h.statusLabel()->text(), label);
    QCOMPARE(h.statusBar()->currentMessage(), message);
    QCOMPARE(h.statusLabel()->styleSheet(), labelStyle);
}

void WindowLogicTest::calibrationHandshakeWithSimulator()
{
    // Declared before the simulator and so destroyed after it: the log's folder stays in place as
    // long as the process may write to it.
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("sim.log"));
    SimulatorProcess simulator(
        {QStringLiteral("--ack-delay"), QStringLiteral("50"), QStringLiteral("--log"), log});
    QVERIFY(simulator.isRunning());
    WindowHarness h(simulator.devicePath());
    h.clickConnect();
    // Calibrate waits for the controller's first answer.
    h.fireReadBack();
    QTRY_VERIFY(h.window().areParametersLoaded());
    // The window shows "keep still" as soon as the call returns, before the board has answered.
    // The simulator delays each acknowledgement by 50 ms.
    h.window().controller().calibrate();
    QCOMPARE(h.statusLabel()->text(), QStringLiteral("Calibrating……Please keep still！"));
    QCOMPARE(h.statusLabel()->styleSheet(), QStringLiteral("color:blue"));
    QTRY_COMPARE_WITH_TIMEOUT(h.statusBar()->currentMessage(),
                              QStringLiteral("Calibrated successful!"), 5000);
    QCOMPARE(h.statusLabel()->text(), QStringLiteral("Connected successful!"));
    QCOMPARE(h.statusLabel()->styleSheet(), QStringLiteral("color:blue"));
    const QByteArray received = fileContents(log);
    // The three searches cannot be mixed up: "RX VMC" is not part of "RX VMGC" or "RX VMAC".
    const qsizetype start = received.indexOf("RX VMGC");
    const qsizetype accelerometer = received.indexOf("RX VMAC");
    const qsizetype finish = received.indexOf("RX VMC");
    // indexOf() gives -1 for a line that is not there. As start must be at least 0 and the others
    // must rise from it, this also proves that all three were received.
    QVERIFY2(start >= 0 && start < accelerometer && accelerometer < finish, received.constData());
    QCOMPARE(simulator.stop(), 0);
}

void WindowLogicTest::reportFromAdapterInPiecesWithSimulator()
{
    // Like a USB adapter on its latency timer: 16-byte pieces 5 ms apart, LF line ends.
    SimulatorProcess simulator({QStringLiteral("--piece"), QStringLiteral("16"),
                                QStringLiteral("--gap"), QStringLiteral("5"),
                                QStringLiteral("--lf")});
    QVERIFY(simulator.isRunning());
    WindowHarness h(simulator.devicePath());
    h.clickConnect();
    // A read before the read-back is due is refused: the board may still be starting.
    QCOMPARE(h.window().controller().read().kind, Failure::Kind::NotReady);
    h.fireReadBack();
    // The first piece ends in the middle of the report, so the window has to go on collecting
    // through several short pauses.
    QTRY_VERIFY(h.window().areParametersLoaded());
    QCOMPARE(h.spinBox("PitchoffsetspinBox")->value(), 5);
}

// A board that restarts when the port opens ignores an edit sent meanwhile: its first report
// shows the value of before, the edit goes again, and nothing tells whether the board took it
// until a later report shows it.
void WindowLogicTest::valueSentWhileTheBoardStartsIsNotConfirmed()
{
    const QString notConfirmed = QStringLiteral("Sent, not confirmed by the controller");
    SimulatorProcess simulator(
        {QStringLiteral("--reset-on-open"), QStringLiteral("--boot-ms"), QStringLiteral("2000")});
    QVERIFY(simulator.isRunning());
    WindowHarness h(simulator.devicePath());
    h.clickConnect();
    QSpinBox *rollP = h.spinBox("RollPspinBox");
    // Edited after the port opened and before the read-back, while the simulated board is still
    // starting for 2 s.
    rollP->setValue(25);
    h.fireReadBack();
    // The first request can fall into the start of the board too, so the wait is long enough for a
    // retry to be answered.
    QTRY_VERIFY_WITH_TIMEOUT(h.window().areParametersLoaded(), 15000);
    // The report holds the older value, but the user's 25 must stay in the box.
    QCOMPARE(rollP->value(), 25);
    QVERIFY2(rollP->toolTip().startsWith(notConfirmed), qPrintable(rollP->toolTip()));
    // A failure counts as true, so this checks that the read was accepted. Once the parameters are
    // loaded, read() is no longer refused as it was right after connecting.
    QVERIFY(!h.window().controller().read());
    // The report to this second read shows 25, which is the proof that the board took the edit,
    // and the note goes away.
    QTRY_VERIFY_WITH_TIMEOUT(!rollP->toolTip().contains(notConfirmed), 15000);
    QCOMPARE(rollP->value(), 25);
}

// A Bluetooth bridge: 8-byte pieces 200 ms apart, far beyond any quiet time.
void WindowLogicTest::reportFromSlowBridgeWithSimulator()
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("sim.log"));
    SimulatorProcess simulator({QStringLiteral("--piece"), QStringLiteral("8"),
                                QStringLiteral("--gap"), QStringLiteral("200"),
                                QStringLiteral("--log"), log});
    QVERIFY(simulator.isRunning());
    WindowHarness h(simulator.devicePath());
    h.clickConnect();
    h.fireReadBack();
    // With 200 ms between pieces the report takes a while to arrive. A pause must not be taken for
    // its end, nor a slow report for silence: a second request would show up in the log count
    // below.
    QTRY_VERIFY_WITH_TIMEOUT(h.window().areParametersLoaded(), 8000);
    QCOMPARE(h.spinBox("PitchoffsetspinBox")->value(), 5);
    QCOMPARE(h.decimalBox("RollIdoubleSpinBox")->text(), QStringLiteral("0.31"));
    // Applied once, from one request.
    QCOMPARE(fileContents(log).count("RX TSM"), 1);
}

void WindowLogicTest::garbageBetweenRepliesChangesNothing()
{
    ConnectedWindow h;
    h.readBack(reportWith({}));
    const QStringList before = boxTexts(h.window());
    h.controller().write("\xff\x13\x80 noise ~~\r\n");
    // No line end here, so these bytes stay an unfinished line until the next write completes it.
    h.controller().write("$%&\x01\x02");
    // Garbage must change nothing: no signal says it was dropped.
    Waits::watchNothingHappen();
    // Ends the line begun above and leaves one more byte after the line end, so stray bytes come
    // before the report tested below.
    h.controller().write("\xfe\xfe\r\n\x7f");
    Waits::watchNothingHappen();
    QCOMPARE(boxTexts(h.window()), before);
    QCOMPARE(h.bytesSentMeanwhile(), QByteArray());
    QCOMPARE(h.statusLabel()->text(), QStringLiteral("Connected successful!"));
    // Garbage before a report does not hide it.
    QTest::mouseClick(h.button("ReadpushButton"), Qt::LeftButton);
    QCOMPARE(h.sentBytes(readRequestBytes.size()), readRequestBytes);
    // The report shares its line with the garbage in front, and more garbage follows it. The value
    // 11 shows that it was found all the same.
    h.controller().write("\x80\x81" + reportWith({{14, "11"}}) + "\xff\x13\r\n");
    QTRY_COMPARE(h.spinBox("accspinBox")->value(), 11);
    QCOMPARE(h.bytesSentMeanwhile(), QByteArray());
}

void WindowLogicTest::readDuringCalibrationFinishesIt_data()
{
    QTest::addColumn<QByteArrayList>("replies");
    const QByteArray report = reportWith({{14, "12"}});
    // The three rows send the same replies but cut them differently, and the test expects the same
    // result from each.
    QTest::newRow("acknowledgement, then report, in one piece")
        << QByteArrayList{"VMGC\r\n" + report, "VMAC\r\n", "VMC\r\n"};
    QTest::newRow("report, then acknowledgement, in one piece")
        << QByteArrayList{report + "VMGC\r\n", "VMAC\r\n", "VMC\r\n"};
    // Cuts the report after 20 bytes and also splits the CR LF after VMGC between two pieces. The
    // last piece then brings two acknowledgements at once.
    QTest::newRow("split across the acknowledgement")
        << QByteArrayList{report.left(20), report.mid(20) + "VMGC\r", "\nVMAC\r\nVMC\r\n"};
}

// The acknowledgement and a report arrive together: both count.
void WindowLogicTest::readDuringCalibrationFinishesIt()
{
    QFETCH(QByteArrayList, replies);
    ConnectedWindow h;
    h.readBack(reportWith({}));
    QTest::mouseClick(h.button("CompensatepushButton"), Qt::LeftButton);
    QCOMPARE(h.sentBytes(6), QByteArray("VMGC \n"));
    // The read goes out while the calibration still waits for its first acknowledgement, so the
    // window now has two answers outstanding.
    QTest::mouseClick(h.button("ReadpushButton"), Qt::LeftButton);
    QCOMPARE(h.sentBytes(readRequestBytes.size()), readRequestBytes);
    for (const QByteArray &piece : replies) {
        h.controller().write(piece);
        // Gives the window 50 ms to read each piece, so that the cuts in the row are not joined up
        // again.
        Waits::pace(50);
    }
    // Eleven bytes: six for "VMAC \n" and five for "VMC \n". Both are there once and in order, so
    // the report between the acknowledgements neither swallowed nor repeated an answer.
    QCOMPARE(h.sentBytes(11), QByteArray("VMAC \nVMC \n"));
    QTRY_COMPARE(h.spinBox("accspinBox")->value(), 12);
    QTRY_COMPARE(h.statusBar()->currentMessage(), QStringLiteral("Calibrated successful!"));
    QCOMPARE(h.statusLabel()->text(), QStringLiteral("Connected successful!"));
    QCOMPARE(h.bytesSentMeanwhile(), QByteArray());
}

void WindowLogicTest::readButtonAsksAgainWhenUnanswered()
{
    ConnectedWindow h;
    h.readBack(reportWith({}));
    QTest::mouseClick(h.button("ReadpushButton"), Qt::LeftButton);
    QCOMPARE(h.sentBytes(readRequestBytes.size()), readRequestBytes);
    // The first read after connecting is not the only one that is repeated: a click on Read has
    // its retries too.
    h.expireReadRetry();
    QCOMPARE(h.sentBytes(readRequestBytes.size()), readRequestBytes);
    h.controller().write(reportWith({{14, "13"}}));
    QTRY_COMPARE(h.spinBox("accspinBox")->value(), 13);
    QVERIFY(!h.window().isReadPending());
}

void WindowLogicTest::dataQueuedBeforeDisconnectIsHarmless()
{
    ConnectedWindow h;
    h.fireReadBack();
    QCOMPARE(h.sentBytes(readRequestBytes.size()), readRequestBytes);
    // The report lies in the port unread when the disconnect comes.
    h.controller().write(reportWith({}));
    h.clickDisconnect();
    // Calls the reader by hand, as a notification still waiting in the event loop would after the
    // port has closed.
    h.window().controller().handleReplies();
    // What was queued must not be applied after the disconnect.
    Waits::watchNothingHappen();
    QVERIFY(!h.window().areParametersLoaded());
    // The disconnect leaves the request marked as unanswered. Were this false, the queued report
    // would have been taken as its answer.
    QVERIFY(h.window().isReadPending());
    QCOMPARE(h.statusLabel()->text(), QStringLiteral("Connected was closed!"));
}

// The one test that waits for the real read-back timers: a read-back timer belongs to its
// connection, so a reconnect within the 8 s waits its own 8 s and asks once.
void WindowLogicTest::automaticReadBackAfterReconnectWithSimulator()
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("sim.log"));
    SimulatorProcess simulator({QStringLiteral("--log"), log});
    QVERIFY(simulator.isRunning());
    WindowHarness h(simulator.devicePath());
    h.clickConnect();
    h.clickDisconnect();
    // Reconnected within the first connection's read-back delay.
    Waits::pace(1000);
    h.clickConnect();
    QElapsedTimer sinceReconnect;
    sinceReconnect.start();
    QVERIFY(h.window().isConnected());
    // Prints the simulator's log on failure, which shows whether a request reached the board at
    // all. The 12 s allow for the 8 s delay and the answer.
    QTRY_VERIFY2_WITH_TIMEOUT(h.window().areParametersLoaded(), fileContents(log).constData(),
                              12000);
    // An answer sooner than the full delay would mean that the first connection's timer had asked.
    QVERIFY(sinceReconnect.elapsed() >= MainWindow::ReadBackDelayMs);
    QCOMPARE(h.spinBox("RollPspinBox")->value(), 18);
    QCOMPARE(h.decimalBox("PitchIdoubleSpinBox")->text(), QStringLiteral("0.29"));
    // The simulator logs what it reads a process away: a second read-back would be in its log
    // well within a second.
    Waits::watchNothingHappen(1000);
    // One request for both connections together: the first was closed before its read-back was
    // due.
    QCOMPARE(fileContents(log).count("RX TSM"), 1);
    // No edit line either: filling the boxes from the report sent nothing back.
    QCOMPARE(fileContents(log).count("RX vmp"), 0);
}

void WindowLogicTest::silentControllerIsAskedAgainThenNamed()
{
    ConnectedWindow h;
    h.fireReadBack();
    QCOMPARE(h.sentBytes(readRequestBytes.size()), readRequestBytes);
    // Starts at 2 because fireReadBack() made the first attempt. While attempts are left the label
    // goes on saying "Connecting……".
    for (int retry = 2; retry <= MainWindow::ReadBackAttempts; ++retry) {
        h.expireReadRetry();
        QCOMPARE(h.sentBytes(readRequestBytes.size()), readRequestBytes);
        QCOMPARE(h.statusLabel()->text(), QStringLiteral("Connecting……"));
    }
    // The last attempt has run out: this expiry names the trouble and sends nothing more.
    h.expireReadRetry();
    QCOMPARE(h.statusLabel()->text(),
             QStringLiteral("No answer: wrong port, board off, or port in use?"));
    QCOMPARE(h.statusLabel()->styleSheet(), QStringLiteral("color:red"));
    QVERIFY(h.statusLabel()->toolTip().contains(QStringLiteral("powered")));
    QCOMPARE(h.bytesSentMeanwhile(), QByteArray());
    // Once the board is powered, Read asks again.
    QVERIFY(h.button("ReadpushButton")->isEnabled());
    // No values were read, so there is nothing that could be written.
    QVERIFY(!h.button("WritepushButton")->isEnabled());
    QVERIFY(h.button("ClosepushButton")->isEnabled());
    h.clickDisconnect();
    QCOMPARE(h.statusLabel()->text(), QStringLiteral("Connected was closed!"));
    QVERIFY(h.button("OpenpushButton")->isEnabled());
}

void WindowLogicTest::answerToARetryEndsTheRetries()
{
    ConnectedWindow h;
    h.fireReadBack();
    QCOMPARE(h.sentBytes(readRequestBytes.size()), readRequestBytes);
    h.expireReadRetry();
    QCOMPARE(h.sentBytes(readRequestBytes.size()), readRequestBytes);
    h.controller().write(reportWith({}));
    QTRY_VERIFY(h.window().areParametersLoaded());
    // The first request and its retry are both settled by the one report. An expiry after that
    // must find nothing left to ask for.
    h.expireReadRetry();
    QCOMPARE(h.bytesSentMeanwhile(), QByteArray());
    QCOMPARE(h.statusLabel()->text(), QStringLiteral("Connected successful!"));
}

// The real retry timer against a controller that never answers.
void WindowLogicTest::silentSimulatorIsNamedWithRealTimers()
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("sim.log"));
    SimulatorProcess simulator({QStringLiteral("--log"), log, QStringLiteral("--silent")});
    QVERIFY(simulator.isRunning());
    WindowHarness h(simulator.devicePath());
    h.clickConnect();
    // The longest wait is the read-back delay plus one retry interval for each attempt; 3 s are
    // added for a slow machine.
    QTRY_COMPARE_WITH_TIMEOUT(h.statusLabel()->text(),
                              QStringLiteral("No answer: wrong port, board off, or port in use?"),
                              MainWindow::ReadBackDelayMs +
                                  MainWindow::ReadBackAttempts * MainWindow::ReadBackRetryMs +
                                  3000);
    // The simulator logs requests even though it does not answer, so the log shows that the
    // attempts were really made.
    QCOMPARE(fileContents(log).count("RX TSM"), MainWindow::ReadBackAttempts);
    QVERIFY(h.window().isConnected());
}

namespace {

// Shown from the start of a calibration until its last acknowledgement or its deadline.
const QString keepStill = QStringLiteral("Calibrating……Please keep still！");
// For a board that has answered before. One that has not answered since the port opened gets the
// longer text about the port and the power.
const QString noAnswerToRead = QStringLiteral("No answer: the controller did not send its values.");

// Every request of a read goes unanswered.
void leaveReadUnanswered(WindowHarness &h)
{
    // The caller must have started the read already, by a click or by fireReadBack(), as its first
    // request is expected here. On return the attempts are used up and the window has given its
    // verdict.
    QCOMPARE(h.sentBytes(readRequestBytes.size()), readRequestBytes);
    for (int retry = 2; retry <= MainWindow::ReadBackAttempts; ++retry) {
        h.expireReadRetry();
        QCOMPARE(h.sentBytes(readRequestBytes.size()), readRequestBytes);
    }
    h.expireReadRetry();
}

} // namespace

// A board that answered once and then went silent: the user hears that Read got nothing.
void WindowLogicTest::readOnASilentBoardSaysSo()
{
    ConnectedWindow h;
    // The earlier answer matters: it makes the silence below a failed read and not a failed
    // connection.
    h.readBack(reportWith({}));
    QTest::mouseClick(h.button("ReadpushButton"), Qt::LeftButton);
    leaveReadUnanswered(h);
    QTRY_COMPARE(h.statusBar()->currentMessage(), noAnswerToRead);
    // Once the message has gone, the label still says so: the board is silent still.
    QCOMPARE(h.statusLabel()->text(), noAnswerToRead);
    QCOMPARE(h.statusLabel()->styleSheet(), QStringLiteral("color:red"));
    QVERIFY(h.button("ReadpushButton")->isEnabled());
    // Until a report comes.
    QTest::mouseClick(h.button("ReadpushButton"), Qt::LeftButton);
    QCOMPARE(h.sentBytes(readRequestBytes.size()), readRequestBytes);
    h.controller().write(reportWith({}));
    // The text of the failed read must not stay once the board answers again.
    QTRY_COMPARE(h.statusLabel()->text(), QStringLiteral("Connected successful!"));
}

// No answer, then the board is powered: Read asks again and the window connects.
void WindowLogicTest::readInNoAnswerAsksAgain()
{
    ConnectedWindow h;
    h.fireReadBack();
    leaveReadUnanswered(h);
    QCOMPARE(h.statusLabel()->text(),
             QStringLiteral("No answer: wrong port, board off, or port in use?"));
    QTest::mouseClick(h.button("ReadpushButton"), Qt::LeftButton);
    QCOMPARE(h.sentBytes(readRequestBytes.size()), readRequestBytes);
    // No report has been applied on this connection, so the window goes back to connecting and
    // drops the error while it waits.
    QCOMPARE(h.statusLabel()->text(), QStringLiteral("Connecting……"));
    h.controller().write(reportWith({{14, "13"}}));
    QTRY_VERIFY(h.window().areParametersLoaded());
    QCOMPARE(h.spinBox("accspinBox")->value(), 13);
    QCOMPARE(h.statusLabel()->text(), QStringLiteral("Connected successful!"));
    QVERIFY(h.button("WritepushButton")->isEnabled());
}

void WindowLogicTest::keepStillHoldsUntilTheLastAcknowledgement_data()
{
    // A save asks the board for a fresh report just as Read does, so both ways can bring one in
    // the middle of a calibration.
    QTest::addColumn<bool>("saving");
    QTest::newRow("a Read's report") << false;
    QTest::newRow("a save's report") << true;
}

// A report that comes while the board calibrates leaves "keep still" up until the last
// acknowledgement: moving the gimbal then spoils the calibration.
void WindowLogicTest::keepStillHoldsUntilTheLastAcknowledgement()
{
    QFETCH(bool, saving);
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("saved.json"));
    ConnectedWindow h;
    h.readBack(reportWith({}));
    QTest::mouseClick(h.button("CompensatepushButton"), Qt::LeftButton);
    QCOMPARE(h.sentBytes(6), QByteArray("VMGC \n"));
    QCOMPARE(h.statusLabel()->text(), keepStill);
    // Either way exactly one read request goes out, so the steps after this are the same for both
    // rows.
    if (saving)
        h.window().saveFreshReportTo(fileName);
    else
        QTest::mouseClick(h.button("ReadpushButton"), Qt::LeftButton);
    QCOMPARE(h.sentBytes(readRequestBytes.size()), readRequestBytes);
    h.controller().write(reportWith({{14, "12"}}));
    QTRY_COMPARE(h.spinBox("accspinBox")->value(), 12);
    // The temporary folder is new, so the file can exist only if this save wrote it. That shows
    // the save was finished while the calibration was still going on.
    if (saving)
        QTRY_VERIFY(QFile::exists(fileName));
    // Outside a calibration the same report would set the connected text; here it has to leave the
    // label alone.
    QCOMPARE(h.statusLabel()->text(), keepStill);
    h.controller().write("VMGC\r\n");
    QCOMPARE(h.sentBytes(6), QByteArray("VMAC \n"));
    h.controller().write("VMAC\r\n");
    QCOMPARE(h.sentBytes(5), QByteArray("VMC \n"));
    // Having sent VMC is not the end: the board still has to acknowledge it.
    QCOMPARE(h.statusLabel()->text(), keepStill);
    h.controller().write("VMC\r\n");
    QTRY_COMPARE(h.statusLabel()->text(), QStringLiteral("Connected successful!"));
}

// A board that never acknowledges: "keep still" holds until the calibration's deadline, then the
// window says it did not finish and Calibrate can be pressed again.
void WindowLogicTest::unacknowledgedCalibrationEndsAtItsDeadline()
{
    // Declared before the harness so that it is destroyed after it: the controller is handed this
    // world and must not outlive it.
    ManualClockWorld world;
    WindowHarness h;
    // Set before connecting, so that the timers of the connection run on the manual clock from the
    // start. ConnectedWindow would be connected already.
    h.window().controller().setEnvironment(world);
    h.clickConnect();
    h.readBack(reportWith({}));
    QTest::mouseClick(h.button("CompensatepushButton"), Qt::LeftButton);
    QCOMPARE(h.sentBytes(6), QByteArray("VMGC \n"));
    // One millisecond short of the deadline, then one more: the two steps pin the deadline exactly
    // without waiting for it.
    world.clock().advance(Controller::CalibrationDeadlineMs - 1);
    // Lets anything the clock set off through the event loop take effect before the label is
    // checked.
    QCoreApplication::processEvents();
    QCOMPARE(h.statusLabel()->text(), keepStill);
    world.clock().advance(1);
    QCoreApplication::processEvents();
    QCOMPARE(h.statusLabel()->text(),
             QStringLiteral("The calibration did not finish: keep still, Calibrate again"));
    QCOMPARE(h.statusLabel()->styleSheet(), QStringLiteral("color:red"));
    QVERIFY(h.button("CompensatepushButton")->isEnabled());
    // Half a minute let the read-back timer ask too; those requests are not what this is about.
    h.bytesSentMeanwhile();
    // A late acknowledgement is still answered.
    h.controller().write("VMGC\r\n");
    // The deadline ends what the user sees, not the exchange with the board: a slow board can
    // still go on to the next step.
    QCOMPARE(h.sentBytes(6), QByteArray("VMAC \n"));
}

// Makes the main() that creates the application object and runs the slots in the order they are
// declared. The .moc file has to be included below because the class with Q_OBJECT stands in a
// .cpp file and not in a header.
QTEST_MAIN(WindowLogicTest)
#include "tst_windowlogic.moc"

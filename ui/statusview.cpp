// SPDX-License-Identifier: GPL-3.0-or-later
#include "statusview.h"

#include "ui_mainwindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QStatusBar>

// The texts here are the window's and keep its translation context, "MainWindow".

StatusView::StatusView(const Controller &controller, Ui_MainWindow &form, QStatusBar *statusBar,
                       QObject *parent)
    : QObject(parent)
    , controller(controller)
    , form(form)
    , bar(statusBar)
    , label(new QLabel)
{
    label->setMinimumSize(150, 20);
    label->setFrameShape(QFrame::NoFrame);
    label->setFrameShadow(QFrame::Sunken);
    // The label was made without a parent; addWidget hands it to the status bar, which owns it
    // from here on. The bar's passing messages cover it while they show, so the label holds the
    // lasting state and the messages the short news.
    bar->addWidget(label);
    label->setAlignment(Qt::AlignLeft);
    showStatus(QCoreApplication::translate("MainWindow", "Not connected !"),
               QStringLiteral("color:red"));
    bar->setStyleSheet(QStringLiteral("QStatusBar::item{border: 0px}"));
}

// Not each state writes the label: Ready and the three working states keep the text that a notice
// or an earlier state left there. The combo box and OpenpushButton can be used only in
// Disconnected, so both are set before the switch for whatever state comes.
void StatusView::render(Controller::State state)
{
    using State = Controller::State;
    const bool connected = state != State::Disconnected;
    form.comboBox->setEnabled(!connected);
    form.OpenpushButton->setEnabled(!connected);
    // Both tooltips below pass this count to translate, which puts it in place of %n and uses it
    // to pick the plural form.
    const int attempts = SessionPolicy::window().requestsPerRead;
    switch (state) {
    case State::Disconnected:
        showStatus(QCoreApplication::translate("MainWindow", "Connected was closed!"),
                   QStringLiteral("color:red"));
        break;
    case State::Connecting:
        // Turns all three command buttons off until something is heard. Ready and the ValuesRead
        // notice turn all of them on again; NoAnswer and Garbled turn on Read alone, because there
        // are no values yet to write.
        setCommandButtonsEnabled(false);
        showStatus(QCoreApplication::translate("MainWindow", "Connecting……"),
                   QStringLiteral("color:blue"));
        break;
    case State::NoAnswer:
        // Once the board is powered, the user's next act is to ask again.
        form.ReadpushButton->setEnabled(true);
        // A controller that never answers (wrong port, no power, another program on the line)
        // would otherwise leave "Connecting……" up for ever with every command disabled.
        showStatus(QCoreApplication::translate("MainWindow",
                                               "No answer: wrong port, board off, or port in use?"),
                   QStringLiteral("color:red"));
        // The longer advice has to be set after showStatus, which empties the tooltip; the other
        // way round it would be lost.
        label->setToolTip(QCoreApplication::translate(
            "MainWindow",
            "The controller did not answer %n requests for its parameters. "
            "Check that this is the controller's port, that the board is "
            "powered, and that no other program is talking to it; then "
            "Disconnect and Connect again.",
            nullptr, attempts));
        break;
    case State::Garbled:
        form.ReadpushButton->setEnabled(true);
        showStatus(
            QCoreApplication::translate(
                "MainWindow", "Garbled answers: baud rate, cable, or another device on the port?"),
            QStringLiteral("color:red"));
        label->setToolTip(QCoreApplication::translate(
            "MainWindow",
            "Something answered %n requests for the parameters, but never "
            "with a whole, readable report. Check that the controller talks "
            "at 115200 baud, that the cable is sound, and that no other "
            "device is on this port; then Disconnect and Connect again.",
            nullptr, attempts));
        break;
    case State::Calibrating:
        showStatus(QCoreApplication::translate("MainWindow", "Calibrating……Please keep still！"),
                   QStringLiteral("color:blue"));
        break;
    case State::Ready:
        // Only the buttons change here. The label keeps the text that the last notice gave it,
        // such as the one for ValuesRead or Calibrated.
        setCommandButtonsEnabled(true);
        break;
    case State::Reading:
    case State::Applying:
    case State::Saving:
        // The label says what happened last: a report, a Write, a Read asked.
        break;
    }
}

// Follows the number of answers still ahead: with 2 ahead the bar says so with (2), a later call
// with 1 replaces that text, and a call with 0 takes it away. It does not watch the controller, so
// it has to be called again when the number changes.
void StatusView::showWaiting()
{
    const int ahead = controller.answersAhead();
    if (ahead == 0) {
        // Another message may have taken the bar's place since, so it is cleared only if it still
        // shows the very text kept in `waiting`. The comparison works because that member holds
        // the translated text with its number filled in.
        if (!waiting.isEmpty() && bar->currentMessage() == waiting)
            bar->clearMessage();
        waiting.clear();
        return;
    }
    waiting = QCoreApplication::translate(
        "MainWindow", "Waiting for the controller's earlier answers (%n)…", nullptr, ahead);
    // Shown without a time limit: it stays until a later call clears it or another message
    // replaces it.
    bar->showMessage(waiting);
}

// Passing news goes to the status bar with a time limit, lasting news to the label, and some kinds
// use both. What `detail` holds depends on the kind: a file path for Saved, a complete text for
// SaveRefused, the reason for HistoryUnavailable.
void StatusView::showNotice(Controller::Notice kind, const QString &detail)
{
    using Notice = Controller::Notice;
    switch (kind) {
    case Notice::ValuesRead:
        showTemporaryMessage(
            QCoreApplication::translate("MainWindow", "Read the data successfully!"),
            ReadMessageMs);
        // "Keep still" stays until the calibration has ended.
        if (controller.state() == Controller::State::Calibrating)
            break;
        showStatus(QCoreApplication::translate("MainWindow", "Connected successful!"),
                   QStringLiteral("border-width:0px"));
        setCommandButtonsEnabled(true);
        break;
    case Notice::CalibrationStep:
        // Changes the colour alone, so the label's text from the Calibrating state stays readable
        // through the steps.
        label->setStyleSheet(QStringLiteral("color:blue"));
        break;
    case Notice::Calibrated:
        bar->showMessage(QCoreApplication::translate("MainWindow", "Calibrated successful!"),
                         CalibratedMessageMs);
        // This is what ends the "keep still" text, which the ValuesRead and ReadUnanswered notices
        // leave alone while the state is Calibrating.
        showStatus(QCoreApplication::translate("MainWindow", "Connected successful!"),
                   QStringLiteral("color:blue"));
        break;
    case Notice::Written:
        showTemporaryMessage(
            QCoreApplication::translate("MainWindow", "Write the data successfully!"),
            WriteMessageMs);
        // The sheet names no colour, so it takes away the blue or red the label had of its own;
        // the text stays as it was.
        label->setStyleSheet(QStringLiteral("border-width:0px"));
        break;
    case Notice::WriteRefused:
        showStatus(
            QCoreApplication::translate("MainWindow", "Write failed: the port refused the data!"),
            QStringLiteral("color:red"));
        label->setToolTip(QCoreApplication::translate(
            "MainWindow", "The system did not take the bytes for the controller, so nothing was "
                          "written to flash. Disconnect, check the cable and Connect again."));
        break;
    case Notice::DeviceLost:
        bar->showMessage(
            QCoreApplication::translate("MainWindow", "The serial device went away (unplugged?)."),
            DeviceLostMessageMs);
        break;
    case Notice::Saved:
        bar->showMessage(QCoreApplication::translate("MainWindow", "Saved to %1")
                             .arg(QDir::toNativeSeparators(detail)),
                         FileMessageMs);
        break;
    case Notice::SaveRefused:
        bar->showMessage(detail, FileMessageMs);
        break;
    case Notice::ReadUnanswered: {
        // The label keeps saying so until a report comes: the board may stay silent.
        const QString text = QCoreApplication::translate(
            "MainWindow", "No answer: the controller did not send its values.");
        bar->showMessage(text, FileMessageMs);
        // "Keep still" stays until the calibration has ended.
        if (controller.state() != Controller::State::Calibrating)
            showStatus(text, QStringLiteral("color:red"));
        break;
    }
    // The label is used, not a passing message, because the doubt about the flash lasts until the
    // controller answers.
    case Notice::WriteUnconfirmed:
        showStatus(QCoreApplication::translate(
                       "MainWindow", "Write not confirmed: the controller did not answer after it"),
                   QStringLiteral("color:red"));
        label->setToolTip(QCoreApplication::translate(
            "MainWindow",
            "The write to flash was sent, but the controller sent no values afterwards, so it may "
            "not have stored them. Press Read, and Write again once it answers."));
        break;
    case Notice::CalibrationUnfinished: {
        // The text speaks of whole seconds: a deadline of 30000 ms would read as 30, and the
        // division drops any remainder.
        const int seconds = Controller::CalibrationDeadlineMs / 1000;
        showStatus(QCoreApplication::translate(
                       "MainWindow", "The calibration did not finish: keep still, Calibrate again"),
                   QStringLiteral("color:red"));
        label->setToolTip(QCoreApplication::translate(
            "MainWindow",
            "The controller did not say that the calibration was done within %n seconds. Keep "
            "the gimbal still and press Calibrate again; if that does not help, Disconnect, check "
            "the cable and Connect again.",
            nullptr, seconds));
        // The advice is to calibrate again or to go on working, so the buttons must be usable even
        // though no Calibrated notice came.
        setCommandButtonsEnabled(true);
        break;
    }
    case Notice::HistoryUnavailable:
        // Said once; the window goes on without the history.
        bar->showMessage(
            QCoreApplication::translate("MainWindow", "The history is not kept: %1").arg(detail),
            FileMessageMs);
        break;
    }
}

void StatusView::showTemporaryMessage(const QString &text, int milliseconds)
{
    bar->showMessage(text, milliseconds);
    bar->setStyleSheet(QStringLiteral("color:blue"));
}

void StatusView::showMessage(const QString &text, int milliseconds)
{
    bar->showMessage(text, milliseconds);
}

// Only the colour tells that a Read is under way; the text still describes the last outcome. The
// ValuesRead notice takes the blue away again, and ReadUnanswered turns the label red, unless a
// calibration is running.
void StatusView::showReadAsked()
{
    label->setStyleSheet(QStringLiteral("color:blue"));
}

// Each new status drops the tooltip of the one before, so that advice on an old failure does not
// hang on a later text. Callers with advice of their own set it after this call.
void StatusView::showStatus(const QString &text, const QString &styleSheet)
{
    label->setToolTip(QString());
    label->setText(text);
    label->setStyleSheet(styleSheet);
}

void StatusView::setCommandButtonsEnabled(bool enabled)
{
    form.ReadpushButton->setEnabled(enabled);
    form.WritepushButton->setEnabled(enabled);
    form.CompensatepushButton->setEnabled(enabled);
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow.h"

#include "commandlines.h"
#include "formfit.h"
#include "portlist.h"
#include "seriallink.h"
#include "ui_mainwindow.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>

using namespace Protocol;

MainWindow::MainWindow(QWidget *parent)
    : MainWindow(enumeratedPortNames, parent)
{}

MainWindow::MainWindow(const QStringList &portNames, QWidget *parent)
    : MainWindow([portNames] { return portNames; }, parent)
{}

MainWindow::MainWindow(const std::function<QStringList()> &listPorts, QWidget *parent)
    : MainWindow(listPorts, listPorts(), parent)
{}

MainWindow::MainWindow(const std::function<QStringList()> &listPorts, const QStringList &firstPorts,
                       QWidget *parent)
    : QMainWindow(parent)
    , form(std::make_unique<MainWindowForm>())
    , listPorts(listPorts)
{
    form->setupUi(this);
    for (const Parameter &parameter : parameterTable())
        parameterBoxes[parameter.reportPosition] =
            findChild<QAbstractSpinBox *>(QLatin1StringView(parameter.boxName));
    setWindowTitle(tr("GUI-1.4"));
    fillPortList(firstPorts);
    form->comboBox->installEventFilter(this);
    connect(form->comboBox, &QComboBox::currentTextChanged, form->comboBox, &QComboBox::setToolTip);
    form->comboBox->setToolTip(form->comboBox->currentText());
    paintBackground();
    nameBoxesForAssistiveTechnology();
    makeStatusLabel();
    statusBar()->setStyleSheet(QStringLiteral("QStatusBar::item{border: 0px}"));
    formFit = std::make_unique<FormFit>(*form, this);
    formFit->fit();
    readBackRetry = new QTimer(this);
    readBackRetry->setSingleShot(true);
    readBackRetry->setInterval(ReadBackRetryMs);
    connect(readBackRetry, &QTimer::timeout, this, &MainWindow::onReadBackUnanswered);
}

MainWindow::~MainWindow()
{
    // Closing hands the controller the bytes already written, such as a last edit.
    delete serialPort;
}

void MainWindow::fillPortList(const QStringList &portNames)
{
    form->comboBox->clear();
    for (const QString &name : portNames) {
        const qsizetype nul = name.indexOf(QChar(u'\0'));
        form->comboBox->addItem(nul < 0 ? name : name.left(nul));
    }
    fitPortListToNames();
}

void MainWindow::refreshPortList()
{
    offerPorts(listPorts());
}

void MainWindow::offerPorts(const QStringList &portNames)
{
    if (connected)
        return;
    const QString chosen = form->comboBox->currentText();
    const QSignalBlocker blocker(form->comboBox);
    fillPortList(portNames);
    const int index = form->comboBox->findText(chosen);
    if (index >= 0)
        form->comboBox->setCurrentIndex(index);
    form->comboBox->setToolTip(form->comboBox->currentText());
}

void MainWindow::fitPortListToNames()
{
    // The box is 80 px wide; its drop-down shows every name whole.
    const QFontMetrics metrics(form->comboBox->view()->font());
    int widest = 0;
    for (int i = 0; i < form->comboBox->count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(form->comboBox->itemText(i)));
    const int margins = 2 * form->comboBox->view()->frameWidth() +
                        form->comboBox->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 16;
    form->comboBox->view()->setMinimumWidth(widest + margins);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Adapters come and go while the tool runs: list what is there each time the list opens.
    if (watched == form->comboBox && form->comboBox->isEnabled() && !connected) {
        const bool opensByMouse = event->type() == QEvent::MouseButtonPress;
        const bool opensByKey = event->type() == QEvent::KeyPress && [&] {
            const auto *key = static_cast<QKeyEvent *>(event);
            return key->key() == Qt::Key_F4 || key->key() == Qt::Key_Space ||
                   ((key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) &&
                    key->modifiers() & Qt::AltModifier);
        }();
        if (opensByMouse || opensByKey)
            refreshPortList();
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::paintBackground()
{
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setBrush(QPalette::Window, QColor(Qt::lightGray));
    // The grey is fixed, so the texts on it must be too: a dark desktop theme would otherwise
    // put light text on it. Boxes and buttons get light faces for their dark text.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        background.setColor(group, QPalette::WindowText, Qt::black);
        background.setColor(group, QPalette::ButtonText, Qt::black);
        background.setColor(group, QPalette::Text, Qt::black);
        background.setColor(group, QPalette::Base, Qt::white);
        background.setColor(group, QPalette::Button, QColor(0xE0, 0xE0, 0xE0));
    }
    background.setColor(QPalette::Disabled, QPalette::Window, QColor(Qt::lightGray));
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        background.setColor(QPalette::Disabled, role, QColor(0x40, 0x40, 0x40));
    background.setColor(QPalette::Disabled, QPalette::Base, QColor(0xE8, 0xE8, 0xE8));
    background.setColor(QPalette::Disabled, QPalette::Button, QColor(0xD8, 0xD8, 0xD8));
    setPalette(background);
}

void MainWindow::nameBoxesForAssistiveTechnology()
{
    // The labels sit in other layouts than their boxes, so a screen reader cannot pair them.
    for (const Parameter &parameter : parameterTable()) {
        QAbstractSpinBox *box = parameterBoxes[parameter.reportPosition];
        box->setAccessibleName(tr(parameter.spokenName));
        const int decimals = parameter.boxDecimals();
        box->setAccessibleDescription(tr("From %1 to %2")
                                          .arg(parameter.boxMinimum, 0, 'f', decimals)
                                          .arg(parameter.boxMaximum, 0, 'f', decimals));
    }
}

const Parameter *MainWindow::parameterForBox(const QAbstractSpinBox *box) const
{
    const auto found = std::find(parameterBoxes.begin(), parameterBoxes.end(), box);
    return found == parameterBoxes.end() ? nullptr
                                         : &parameterTable()[found - parameterBoxes.begin()];
}

void MainWindow::makeStatusLabel()
{
    statusLabel = new QLabel;
    statusLabel->setMinimumSize(150, 20);
    statusLabel->setFrameShape(QFrame::NoFrame);
    statusLabel->setFrameShadow(QFrame::Sunken);
    statusBar()->addWidget(statusLabel);
    statusLabel->setAlignment(Qt::AlignLeft);
    showStatus(tr("Not connected !"), QStringLiteral("color:red"));
}

void MainWindow::showStatus(const QString &text, const QString &styleSheet)
{
    statusLabel->setToolTip(QString());
    statusLabel->setText(text);
    statusLabel->setStyleSheet(styleSheet);
}

void MainWindow::showTemporaryMessage(const QString &text, int milliseconds)
{
    statusBar()->showMessage(text, milliseconds);
    statusBar()->setStyleSheet(QStringLiteral("color:blue"));
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    QMessageBox question(QMessageBox::Information, tr("GUI Closed"),
                         tr("Please make sure the parameter has been written into the flash, exit "
                            "the program now?"),
                         QMessageBox::NoButton, this);
    // Action roles keep Qt from choosing an escape button, so Esc and the title bar do nothing.
    QPushButton *exitButton = question.addButton(tr("Exit"), QMessageBox::ActionRole);
    QPushButton *cancelButton = question.addButton(tr("Cancel"), QMessageBox::ActionRole);
    question.setDefaultButton(cancelButton);
    question.setWindowFlag(Qt::WindowCloseButtonHint, false);
    question.exec();
    if (question.clickedButton() == exitButton)
        event->accept();
    else if (question.clickedButton() == cancelButton)
        event->ignore();
}

void MainWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // The desktop's font or style can change while the window is open.
    if (formFit && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange))
        formFit->fit();
}

// --- Connect and Disconnect -------------------------------------------------------------------

void MainWindow::on_OpenpushButton_clicked()
{
    delete serialPort;
    serialPort = new SerialLink(form->comboBox->currentText(), this);
    serialPort->open();
    if (!serialPort->isOpen()) {
        QMessageBox box(
            QMessageBox::Critical, tr("ERROR"),
            tr("Can't open the specified serial port, please check whether it is occupied!"),
            QMessageBox::Ok, this);
        box.setInformativeText(serialPort->openFailureReason());
        delete serialPort;
        serialPort = nullptr;
        box.exec();
        return;
    }
    serialPort->applyControllerLineSettings();
    // Bytes from before this connection (a board's boot messages, answers meant for another
    // program) are no answer to this window's requests.
    serialPort->discardInput();
    serialPort->setTrafficLog(trafficLog);
    connect(serialPort, &SerialLink::readyRead, this, &MainWindow::readMyCom);
    connect(serialPort, &SerialLink::deviceLost, this, &MainWindow::onDeviceLost);
    setConnectionWidgetsEnabled(false);
    setCommandButtonsEnabled(false);
    showStatus(tr("Connecting……"), QStringLiteral("color:blue"));
    connected = true;
    QTimer::singleShot(ReadBackDelayMs, this, &MainWindow::aniateTimeout);
}

void MainWindow::on_ClosepushButton_clicked()
{
    if (!connected)
        return;
    serialPort->close();
    showDisconnected();
}

void MainWindow::showDisconnected()
{
    readBackRetry->stop();
    form->comboBox->setEnabled(true);
    connected = false;
    showStatus(tr("Connected was closed!"), QStringLiteral("color:red"));
    form->OpenpushButton->setEnabled(true);
}

void MainWindow::onDeviceLost()
{
    if (!connected)
        return;
    // The link has already let go of the device; the window says so as after Disconnect.
    showDisconnected();
    statusBar()->showMessage(tr("The serial device went away (unplugged?)."), DeviceLostMessageMs);
}

void MainWindow::setConnectionWidgetsEnabled(bool enabled)
{
    form->comboBox->setEnabled(enabled);
    form->OpenpushButton->setEnabled(enabled);
}

void MainWindow::setCommandButtonsEnabled(bool enabled)
{
    form->ReadpushButton->setEnabled(enabled);
    form->WritepushButton->setEnabled(enabled);
    form->CompensatepushButton->setEnabled(enabled);
}

void MainWindow::send(const QByteArray &bytes)
{
    if (serialPort)
        serialPort->write(bytes);
}

// --- Parameter edits --------------------------------------------------------------------------

void MainWindow::sendBoxValue(const QAbstractSpinBox *box, double value)
{
    if (!connected)
        return;
    const Parameter &parameter = *parameterForBox(box);
    send(setParameterLine(parameter, toWireValue(parameter, value)));
}

void MainWindow::on_RollPspinBox_valueChanged(int value)
{
    sendBoxValue(form->RollPspinBox, value);
}

void MainWindow::on_RollIdoubleSpinBox_valueChanged(double value)
{
    sendBoxValue(form->RollIdoubleSpinBox, value);
}

void MainWindow::on_RollDspinBox_valueChanged(int value)
{
    sendBoxValue(form->RollDspinBox, value);
}

void MainWindow::on_RollPOWERspinBox_valueChanged(int value)
{
    sendBoxValue(form->RollPOWERspinBox, value);
}

void MainWindow::on_PitchPspinBox_valueChanged(int value)
{
    sendBoxValue(form->PitchPspinBox, value);
}

void MainWindow::on_PitchIdoubleSpinBox_valueChanged(double value)
{
    sendBoxValue(form->PitchIdoubleSpinBox, value);
}

void MainWindow::on_PitchDspinBox_valueChanged(int value)
{
    sendBoxValue(form->PitchDspinBox, value);
}

void MainWindow::on_PitchPOWERspinBox_valueChanged(int value)
{
    sendBoxValue(form->PitchPOWERspinBox, value);
}

void MainWindow::on_RollrcminspinBox_valueChanged(int value)
{
    sendBoxValue(form->RollrcminspinBox, value);
}

void MainWindow::on_RollrcmaxspinBox_valueChanged(int value)
{
    sendBoxValue(form->RollrcmaxspinBox, value);
}

void MainWindow::on_PitchrcminspinBox_valueChanged(int value)
{
    sendBoxValue(form->PitchrcminspinBox, value);
}

void MainWindow::on_PitchrcmaxspinBox_valueChanged(int value)
{
    sendBoxValue(form->PitchrcmaxspinBox, value);
}

void MainWindow::on_RolloffsetspinBox_valueChanged(int value)
{
    sendBoxValue(form->RolloffsetspinBox, value);
}

void MainWindow::on_PitchoffsetspinBox_valueChanged(int value)
{
    sendBoxValue(form->PitchoffsetspinBox, value);
}

void MainWindow::on_accspinBox_valueChanged(int value)
{
    sendBoxValue(form->accspinBox, value);
}

// --- Read, Write, Calibrate -------------------------------------------------------------------

void MainWindow::requestParameters()
{
    readPending = true;
    send(readRequest());
}

void MainWindow::on_ReadpushButton_clicked()
{
    if (!connected)
        return;
    requestParameters();
    statusLabel->setStyleSheet(QStringLiteral("color:blue"));
}

void MainWindow::on_WritepushButton_clicked()
{
    if (!connected || !parametersLoaded)
        return;
    send(WriteToFlashLine);
    showTemporaryMessage(tr("Write the data successfully!"), WriteMessageMs);
    statusLabel->setStyleSheet(QStringLiteral("border-width:0px"));
}

void MainWindow::on_CompensatepushButton_clicked()
{
    if (!connected)
        return;
    send(CalibrationStartLine);
    showStatus(tr("Calibrating……Please keep still！"), QStringLiteral("color:blue"));
}

void MainWindow::aniateTimeout()
{
    requestParameters();
    if (!connected)
        return;
    readBackRequests = 1;
    readBackRetry->start();
}

void MainWindow::onReadBackUnanswered()
{
    // A controller that never answers (wrong port, no power, another program on the line) would
    // otherwise leave "Connecting……" up for ever with every command disabled.
    if (!connected || !readPending)
        return;
    if (readBackRequests < ReadBackAttempts) {
        ++readBackRequests;
        requestParameters();
        readBackRetry->start();
        return;
    }
    showStatus(tr("No answer: wrong port, board off, or port in use?"),
               QStringLiteral("color:red"));
    statusLabel->setToolTip(tr("The controller did not answer %1 requests for its parameters. "
                               "Check that this is the controller's port, that the board is "
                               "powered, and that no other program is talking to it; then "
                               "Disconnect and Connect again.")
                                .arg(ReadBackAttempts));
}

// --- Replies ----------------------------------------------------------------------------------

void MainWindow::readMyCom()
{
    const Reply reply = interpretReply(serialPort ? serialPort->readAll() : QByteArray());
    switch (reply.kind) {
    case ReplyKind::VmcAck:
        statusBar()->showMessage(tr("Calibrated successful!"), CalibratedMessageMs);
        showStatus(tr("Connected successful!"), QStringLiteral("color:blue"));
        break;
    case ReplyKind::VmgcAck:
    case ReplyKind::VmacAck:
        send(answerTo(reply.kind));
        statusLabel->setStyleSheet(QStringLiteral("color:blue"));
        break;
    case ReplyKind::ParameterReport:
        applyReport(reply);
        break;
    case ReplyKind::Unrecognised:
        break;
    }
}

void MainWindow::applyReport(const Reply &reply)
{
    if (!readPending)
        return;
    if (reply.markerValid)
        showParameters(reply.wireValues());
    readPending = false;
}

void MainWindow::showParameters(const WireValues &values)
{
    for (const Parameter &parameter : parameterTable()) {
        QAbstractSpinBox *box = parameterBoxes[parameter.reportPosition];
        const double boxValue = toBoxValue(parameter, values[parameter.reportPosition]);
        // A read must not change the controller: without the blocker every changed box would
        // echo its rounded or clamped value straight back.
        const QSignalBlocker blocker(box);
        if (auto *decimalBox = qobject_cast<QDoubleSpinBox *>(box))
            decimalBox->setValue(boxValue);
        else
            static_cast<QSpinBox *>(box)->setValue(int(boxValue));
    }
    showTemporaryMessage(tr("Read the data successfully!"), ReadMessageMs);
    showStatus(tr("Connected successful!"), QStringLiteral("border-width:0px"));
    setCommandButtonsEnabled(true);
    parametersLoaded = true;
}

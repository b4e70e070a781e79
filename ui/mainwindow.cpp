// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow.h"

#include "commandlines.h"
#include "comparedialog.h"
#include "findcontrollerdialog.h"
#include "formfit.h"
#include "historydialog.h"
#include "historystore.h"
#include "parameterhelp.h"
#include "portitemdelegate.h"
#include "portlist.h"
#include "profile.h"
#include "profilefile.h"
#include "ui_mainwindow.h"
#include "windowactions.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStandardPaths>

#include <algorithm>
#include <utility>

using namespace Protocol;

namespace {

// Where files are offered first: the user's documents, or home where there is no such folder.
QString documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : MainWindow(describedPorts, describedPorts(), parent)
{}

MainWindow::MainWindow(const QStringList &portNames, QWidget *parent)
    : MainWindow([portNames] { return portNames; }, parent)
{}

MainWindow::MainWindow(const std::function<QStringList()> &listPorts, QWidget *parent)
    : MainWindow(listPorts, listPorts(), parent)
{}

MainWindow::MainWindow(const std::function<QStringList()> &listPorts, const QStringList &firstPorts,
                       QWidget *parent)
    : MainWindow([listPorts] { return namedPorts(listPorts()); }, namedPorts(firstPorts), parent)
{}

MainWindow::MainWindow(const std::function<QList<PortDescription>()> &describePorts,
                       const QList<PortDescription> &firstPorts, QWidget *parent)
    : QMainWindow(parent)
    , form(std::make_unique<MainWindowForm>())
    , listPorts(describePorts)
{
    form->setupUi(this);
    makeActions();
    for (const Parameter &parameter : parameterTable())
        parameterBoxes[parameter.reportPosition] =
            findChild<QAbstractSpinBox *>(QLatin1StringView(parameter.boxName));
    setWindowTitle(tr("GUI-1.4"));
    form->comboBox->setItemDelegate(new PortItemDelegate(form->comboBox));
    connect(form->comboBox, &QComboBox::currentIndexChanged, this,
            &MainWindow::showChosenPortDetails);
    offerPorts(firstPorts);
    findControllerAction = new QAction(tr("Find the controller…"), this);
    findControllerAction->setObjectName(QStringLiteral("findControllerAction"));
    connect(findControllerAction, &QAction::triggered, this, &MainWindow::findController);
    windowActions->addExtraAction(findControllerAction);
    enableFindController(true);
    form->comboBox->installEventFilter(this);
    paintBackground();
    nameBoxesForAssistiveTechnology();
    explainBoxes();
    makeStatusLabel();
    statusBar()->setStyleSheet(QStringLiteral("QStatusBar::item{border: 0px}"));
    formFit = std::make_unique<FormFit>(*form, this);
    formFit->fit();
    updateActions();
}

MainWindow::~MainWindow()
{
    // Closing hands the controller the bytes already written, such as a last edit.
    delete session;
}

void MainWindow::fillPortList(const QList<PortDescription> &ports)
{
    QComboBox *list = form->comboBox;
    list->clear();
    for (PortDescription port : ports) {
        const qsizetype nul = port.name.indexOf(QChar(u'\0'));
        if (nul >= 0)
            port.name.truncate(nul);
        list->addItem(port.name);
        const int item = list->count() - 1;
        list->setItemData(item, port.summary(), PortItemDelegate::SummaryRole);
        list->setItemData(item, port.details(), Qt::ToolTipRole);
        list->setItemData(item, port.summary(), Qt::AccessibleTextRole);
    }
    fitPortListToNames();
}

void MainWindow::refreshPortList()
{
    offerPorts(listPorts());
}

void MainWindow::offerPorts(const QStringList &portNames)
{
    offerPorts(namedPorts(portNames));
}

void MainWindow::offerPorts(const QList<PortDescription> &ports)
{
    if (connected)
        return;
    const QString chosen = form->comboBox->currentText();
    const bool userChose = !chosen.isEmpty() && chosen != automaticChoice;
    {
        const QSignalBlocker blocker(form->comboBox);
        fillPortList(ports);
        const int kept = userChose ? form->comboBox->findText(chosen) : -1;
        const int index =
            kept >= 0 ? kept : likelyPortIndex(ports, [this] { return newestReadBackPort(); });
        form->comboBox->setCurrentIndex(index);
        if (kept < 0)
            automaticChoice = form->comboBox->currentText();
    }
    showChosenPortDetails();
}

void MainWindow::enableFindController(bool enabled)
{
    findControllerAction->setEnabled(enabled);
    findControllerAction->setStatusTip(
        enabled ? tr("Try each free USB serial adapter for the controller. Opening a port "
                     "resets many devices, so this runs only when you ask.")
                : tr("Disconnect first: the controller's port is open."));
}

void MainWindow::findController()
{
    if (connected || findChild<FindControllerDialog *>())
        return;
    const QList<PortDescription> ports = listPorts();
    auto *dialog = new FindControllerDialog(ports, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &FindControllerDialog::searchEnded, this,
            [this, ports](const QStringList &found, bool cancelled) {
                onFindEnded(ports, found, cancelled);
            });
    dialog->open();
    dialog->start();
}

void MainWindow::onFindEnded(const QList<PortDescription> &ports, const QStringList &found,
                             bool cancelled)
{
    offerPorts(ports);
    if (const int index = found.isEmpty() ? -1 : form->comboBox->findText(found.first());
        index >= 0 && !connected)
        form->comboBox->setCurrentIndex(index);
    if (!found.isEmpty())
        showTemporaryMessage(
            tr("The controller answered on %1.").arg(found.join(QStringLiteral(", "))),
            FindMessageMs);
    else if (cancelled)
        showTemporaryMessage(tr("Finding the controller was cancelled."), FindMessageMs);
    else
        showTemporaryMessage(tr("No controller answered on the ports tried."), FindMessageMs);
}

void MainWindow::showChosenPortDetails()
{
    const QVariant details = form->comboBox->currentData(Qt::ToolTipRole);
    form->comboBox->setToolTip(details.isValid() ? details.toString()
                                                 : form->comboBox->currentText());
}

void MainWindow::fitPortListToNames()
{
    // The box is 80 px wide; its drop-down shows every name whole, and what is known about each
    // port up to a bound (the delegate cuts longer lines), so a driver's long text cannot make
    // the list run off the screen.
    constexpr int WidestList = 560;
    const QFontMetrics metrics(form->comboBox->view()->font());
    int widestName = 0;
    int widestSummary = 0;
    for (int i = 0; i < form->comboBox->count(); ++i) {
        widestName = std::max(widestName, metrics.horizontalAdvance(form->comboBox->itemText(i)));
        widestSummary =
            std::max(widestSummary,
                     metrics.horizontalAdvance(
                         form->comboBox->itemData(i, PortItemDelegate::SummaryRole).toString()));
    }
    const int margins = 2 * form->comboBox->view()->frameWidth() +
                        form->comboBox->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 16;
    form->comboBox->view()->setMinimumWidth(
        std::max(widestName, std::min(widestSummary, WidestList)) + margins);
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
        box->setAccessibleDescription(tr("From %1 to %2. %3")
                                          .arg(QString::number(parameter.boxMinimum, 'f', decimals),
                                               QString::number(parameter.boxMaximum, 'f', decimals),
                                               parameterPurpose(parameter)));
    }
}

void MainWindow::explainBoxes()
{
    for (const Parameter &parameter : parameterTable()) {
        QAbstractSpinBox *box = parameterBoxes[parameter.reportPosition];
        const QString help = parameterHelp(parameter);
        box->setToolTip(help);
        box->setWhatsThis(help);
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
    // The question stays as it is; what would be lost at the next restart comes below it.
    question.setInformativeText(flashState.closeQuestionText(heldValues));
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
    delete session;
    // Bytes from before this connection (a board's boot messages, answers meant for another
    // program) are no answer to this window's requests: opening drops them.
    session = new ControllerSession(form->comboBox->currentText(), SessionPolicy::window(), this);
    if (!session->open()) {
        QMessageBox box(
            QMessageBox::Critical, tr("ERROR"),
            tr("Can't open the specified serial port, please check whether it is occupied!"),
            QMessageBox::Ok, this);
        // Qt's own button text is translated only where the system has Qt's translations.
        box.button(QMessageBox::Ok)->setText(tr("OK"));
        box.setInformativeText(session->errorString());
        delete session;
        session = nullptr;
        box.exec();
        return;
    }
    session->setTrafficLog(trafficLog);
    // The read-back timer is the session's: Disconnect ends it with the connection.
    connect(session, &ControllerSession::readBackDue, this, &MainWindow::aniateTimeout);
    connect(session, &ControllerSession::repliesArrived, this, &MainWindow::readMyCom);
    connect(session, &ControllerSession::readRequestSent, this, [this] { readPending = true; });
    connect(session, &ControllerSession::finished, this, &MainWindow::onReadFinished);
    connect(session, &ControllerSession::deviceLost, this, &MainWindow::onDeviceLost);
    setConnectionWidgetsEnabled(false);
    setCommandButtonsEnabled(false);
    showStatus(tr("Connecting……"), QStringLiteral("color:blue"));
    connected = true;
    readSinceConnect = false;
    flashState.startConnection();
    refreshFlashMarks();
    enableFindController(false);
}

void MainWindow::on_ClosepushButton_clicked()
{
    if (!connected)
        return;
    session->close();
    showDisconnected();
}

void MainWindow::showDisconnected()
{
    form->comboBox->setEnabled(true);
    connected = false;
    enableFindController(true);
    showStatus(tr("Connected was closed!"), QStringLiteral("color:red"));
    form->OpenpushButton->setEnabled(true);
    if (!pendingSaveFile.isEmpty())
        refuseSave(std::exchange(pendingSaveFile, QString()),
                   tr("the connection ended before the controller answered"));
    if (comparing)
        comparing->setReadOnly(true);
    if (applying) {
        applying = false;
        if (comparing)
            comparing->showApplyInterrupted(appliedSent);
    }
    updateActions();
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

bool MainWindow::send(const QByteArray &bytes)
{
    return session && session->send(bytes);
}

// --- Parameter edits --------------------------------------------------------------------------

void MainWindow::sendBoxValue(const QAbstractSpinBox *box, double value)
{
    if (!connected)
        return;
    const Parameter &parameter = *parameterForBox(box);
    const qint32 wire = toWireValue(parameter, value);
    const bool sent = send(setParameterLine(parameter, wire));
    ++boxValuesSent;
    if (sent)
        heldValues[parameter.reportPosition] = wire;
    if (applying) {
        if (sent)
            appliedSent.append(parameter.reportPosition);
        else
            applyFailed = true;
    }
    refreshFlashMarks();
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
    if (connected)
        session->startRead();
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
    // The controller acknowledges no write: bytes that reached the port are all it can say.
    if (!send(WriteToFlashLine)) {
        showStatus(tr("Write failed: the port refused the data!"), QStringLiteral("color:red"));
        statusLabel->setToolTip(tr("The system did not take the bytes for the controller, so "
                                   "nothing was written to flash. Disconnect, check the cable "
                                   "and Connect again."));
        return;
    }
    showTemporaryMessage(tr("Write the data successfully!"), WriteMessageMs);
    statusLabel->setStyleSheet(QStringLiteral("border-width:0px"));
    flashState.written(heldValues);
    refreshFlashMarks();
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
}

void MainWindow::onReadFinished(ControllerSession::Outcome outcome)
{
    if (!pendingSaveFile.isEmpty() && (outcome == ControllerSession::Outcome::NoAnswer ||
                                       outcome == ControllerSession::Outcome::Garbled))
        refuseSave(std::exchange(pendingSaveFile, QString()),
                   tr("the controller did not answer with its values"));
    // A controller that never answers (wrong port, no power, another program on the line) would
    // otherwise leave "Connecting……" up for ever with every command disabled.
    if (!connected || parametersLoaded)
        return;
    if (outcome == ControllerSession::Outcome::NoAnswer) {
        showStatus(tr("No answer: wrong port, board off, or port in use?"),
                   QStringLiteral("color:red"));
        statusLabel->setToolTip(tr("The controller did not answer %1 requests for its "
                                   "parameters. Check that this is the controller's port, that "
                                   "the board is powered, and that no other program is talking "
                                   "to it; then Disconnect and Connect again.")
                                    .arg(ReadBackAttempts));
    } else if (outcome == ControllerSession::Outcome::Garbled) {
        showStatus(tr("Garbled answers: baud rate, cable, or another device on the port?"),
                   QStringLiteral("color:red"));
        statusLabel->setToolTip(tr("Something answered %1 requests for the parameters, but never "
                                   "with a whole, readable report. Check that the controller "
                                   "talks at 115200 baud, that the cable is sound, and that no "
                                   "other device is on this port; then Disconnect and Connect "
                                   "again.")
                                    .arg(ReadBackAttempts));
    }
}

// --- Replies ----------------------------------------------------------------------------------

void MainWindow::readMyCom()
{
    if (!session)
        return;
    for (const Reply &reply : session->takeReplies()) {
        switch (reply.kind) {
        case ReplyKind::VmcAck:
            statusBar()->showMessage(tr("Calibrated successful!"), CalibratedMessageMs);
            showStatus(tr("Connected successful!"), QStringLiteral("color:blue"));
            break;
        case ReplyKind::VmgcAck:
        case ReplyKind::VmacAck:
            // The session has sent the next step of the calibration.
            statusLabel->setStyleSheet(QStringLiteral("color:blue"));
            break;
        case ReplyKind::ParameterReport:
            applyReport(reply);
            break;
        case ReplyKind::Unrecognised:
            break;
        }
    }
}

void MainWindow::applyReport(const Reply &reply)
{
    if (!readPending)
        return;
    // A garbled report answers the request too; the session asks again.
    readPending = false;
    if (!reply.isValidReport())
        return;
    showParameters(reply.wireValues());
    if (!pendingSaveFile.isEmpty())
        finishSave(reply);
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
    readSinceConnect = true;
    heldValues = values;
    flashState.readBack(values);
    refreshFlashMarks();
    keepInHistory(values, HistoryEntry::Origin::ReadBack);
    if (applying)
        finishApply(values);
}

// --- Settings files, history and flash --------------------------------------------------------

void MainWindow::makeActions()
{
    windowActions = new WindowActions(this);
    connect(windowActions->saveAction(), &QAction::triggered, this,
            &MainWindow::saveSettingsToFile);
    connect(windowActions->loadAction(), &QAction::triggered, this,
            &MainWindow::loadSettingsFromFile);
    connect(windowActions->historyAction(), &QAction::triggered, this, &MainWindow::showHistory);
    connect(windowActions->revertAction(), &QAction::triggered, this, &MainWindow::revertToFlash);
    connect(windowActions, &WindowActions::fileDropped, this, &MainWindow::openProfile);
}

bool MainWindow::nativeEvent(const QByteArray &eventType, void *message, qintptr *result)
{
    return (windowActions && windowActions->handleNativeEvent(eventType, message, result)) ||
           QMainWindow::nativeEvent(eventType, message, result);
}

void MainWindow::updateActions()
{
    WindowActions::State state;
    state.connected = connected;
    state.parametersLoaded = readSinceConnect;
    state.flashKnown = flashState.flashValues().has_value();
    state.notInFlash = !flashState.notInFlash(heldValues).isEmpty();
    windowActions->update(state);
}

void MainWindow::refreshFlashMarks()
{
    if (connected && readSinceConnect)
        flashState.markBoxes(parameterBoxes, heldValues);
    else if (!flashState.flashValues())
        for (QAbstractSpinBox *box : parameterBoxes)
            FlashState::clearMark(box);
    updateActions();
}

WireValues MainWindow::boxValues() const
{
    WireValues values{};
    for (const Parameter &parameter : parameterTable()) {
        const QAbstractSpinBox *box = parameterBoxes[parameter.reportPosition];
        const double shown = qobject_cast<const QDoubleSpinBox *>(box)
                                 ? static_cast<const QDoubleSpinBox *>(box)->value()
                                 : static_cast<const QSpinBox *>(box)->value();
        values[parameter.reportPosition] = toWireValue(parameter, shown);
    }
    return values;
}

HistoryStore &MainWindow::history()
{
    // Made on first use: reading or writing the history costs start-up nothing.
    if (!historyStore) {
        historyStore = new HistoryStore(HistoryStore::defaultFolder(), this);
        connect(historyStore, &HistoryStore::unavailable, this,
                &MainWindow::showHistoryUnavailable);
    }
    return *historyStore;
}

QString MainWindow::newestReadBackPort()
{
    const auto newest = history().newest();
    return newest ? newest->port : QString();
}

void MainWindow::keepInHistory(const WireValues &values, HistoryEntry::Origin origin)
{
    const QString port = session ? session->portName() : form->comboBox->currentText();
    history().addInBackground(port, values, origin);
}

void MainWindow::showHistoryUnavailable(const QString &reason)
{
    // Said once; the window goes on without the history.
    statusBar()->showMessage(tr("The history is not kept: %1").arg(reason), FileMessageMs);
}

void MainWindow::showFileProblem(const QString &title, const QString &text)
{
    // Shown once the current reply or event has been handled, not in the middle of it.
    QMetaObject::invokeMethod(
        this,
        [this, title, text] {
            QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, this);
            box.button(QMessageBox::Ok)->setText(tr("OK"));
            box.exec();
        },
        Qt::QueuedConnection);
}

void MainWindow::saveSettingsToFile()
{
    if (!connected || !readSinceConnect)
        return;
    const QString suggested =
        documentsFolder() +
        QStringLiteral("/gimbal-settings-%1.json")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss")));
    const QString fileName = QFileDialog::getSaveFileName(
        this, tr("Save settings to a file"), suggested, tr("Profiles (*.json);;All files (*)"));
    if (!fileName.isEmpty())
        saveFreshReportTo(fileName);
}

void MainWindow::saveFreshReportTo(const QString &fileName)
{
    if (!connected) {
        refuseSave(fileName, tr("not connected"));
        return;
    }
    // The boxes may hold a value the controller never took: the file gets what it reports.
    pendingSaveFile = fileName;
    requestParameters();
}

void MainWindow::finishSave(const Reply &report)
{
    const QString fileName = std::exchange(pendingSaveFile, QString());
    QString error;
    const auto profile = Profile::fromReport(report, &error);
    if (!profile) {
        refuseSave(fileName, error);
        return;
    }
    const ProfileFile::Result written = ProfileFile::writeReplacing(fileName, profile->toJson());
    if (!written) {
        refuseSave(fileName, written.error);
        return;
    }
    statusBar()->showMessage(tr("Saved to %1").arg(QDir::toNativeSeparators(fileName)),
                             FileMessageMs);
}

void MainWindow::refuseSave(const QString &fileName, const QString &reason)
{
    const QString text = tr("The settings were not saved to %1: %2. A file already there is "
                            "unchanged.")
                             .arg(QDir::toNativeSeparators(fileName), reason);
    statusBar()->showMessage(text, FileMessageMs);
    showFileProblem(tr("Not saved"), text);
}

void MainWindow::loadSettingsFromFile()
{
    const QString fileName =
        QFileDialog::getOpenFileName(this, tr("Load settings from a file"), documentsFolder(),
                                     tr("Profiles (*.json);;All files (*)"));
    if (!fileName.isEmpty())
        openProfile(fileName);
}

void MainWindow::openProfile(const QString &fileName)
{
    const QString shownName = QDir::toNativeSeparators(fileName);
    if (connected && !readSinceConnect) {
        showFileProblem(tr("Not opened"),
                        tr("%1 was not opened: the controller's values are still being read. "
                           "Open it again once the window shows them; nothing was sent.")
                            .arg(shownName));
        return;
    }
    QByteArray contents;
    const ProfileFile::Result read = ProfileFile::readBounded(fileName, &contents);
    QString error = read.error;
    std::optional<Profile> profile;
    if (read)
        profile = Profile::fromJson(contents, &error);
    if (!profile) {
        showFileProblem(tr("Not a profile"),
                        tr("%1 is not a settings file of this program: %2. Nothing was sent.")
                            .arg(shownName, error));
        return;
    }
    openCompare(profile->wireValues, QFileInfo(fileName).fileName());
}

CompareDialog *MainWindow::compareDialog() const
{
    return comparing;
}

void MainWindow::openCompare(const WireValues &other, const QString &otherName)
{
    if (comparing)
        comparing->close();
    // Not connected, the file is compared with the boxes, and nothing can be applied.
    auto *dialog = new CompareDialog(connected ? heldValues : boxValues(), other, otherName, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setReadOnly(!connected);
    // Room for every row without scrolling, where the screen has it.
    dialog->resize(dialog->sizeHint().expandedTo(QSize(560, 590)));
    connect(dialog, &CompareDialog::applyRequested, this, &MainWindow::applyChanges);
    connect(dialog, &CompareDialog::writeRequested, this, &MainWindow::on_WritepushButton_clicked);
    comparing = dialog;
    dialog->show();
}

void MainWindow::setBoxValue(QAbstractSpinBox *box, double value)
{
    if (auto *decimalBox = qobject_cast<QDoubleSpinBox *>(box))
        decimalBox->setValue(value);
    else
        static_cast<QSpinBox *>(box)->setValue(int(value));
}

void MainWindow::setAndSendBox(const Parameter &parameter, qint32 wire)
{
    QAbstractSpinBox *box = parameterBoxes[parameter.reportPosition];
    const int sentBefore = boxValuesSent;
    // Through the box, so that the value goes the way an edit goes.
    setBoxValue(box, toBoxValue(parameter, wire));
    // A box that already showed the value emitted nothing.
    if (boxValuesSent == sentBefore)
        sendBoxValue(box, toBoxValue(parameter, boxValues()[parameter.reportPosition]));
}

void MainWindow::applyChanges(const QList<Profiles::ValueChange> &changes)
{
    if (!connected || !readSinceConnect || !comparing)
        return;
    // The window's counterpart of the backup a load keeps: what the controller held before.
    keepInHistory(heldValues, HistoryEntry::Origin::BeforeApply);
    applying = true;
    applyFailed = false;
    appliedSent.clear();
    for (const Profiles::ValueChange &change : changes) {
        if (!connected || applyFailed)
            break;
        setAndSendBox(parameterTable()[change.position], change.to);
    }
    if (!connected || applyFailed) {
        applying = false;
        if (comparing)
            comparing->showApplyInterrupted(appliedSent);
        return;
    }
    // What the controller took shows in the next report; finishApply follows it.
    requestParameters();
}

void MainWindow::finishApply(const WireValues &held)
{
    applying = false;
    if (comparing)
        comparing->showHeld(held);
}

void MainWindow::revertToFlash()
{
    if (!connected || !readSinceConnect)
        return;
    for (const Profiles::ValueChange &change : flashState.notInFlash(heldValues))
        setAndSendBox(parameterTable()[change.position], change.from);
}

void MainWindow::showHistory()
{
    auto *dialog = new HistoryDialog(history().entryFilesNewestFirst(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &HistoryDialog::compareRequested, this, [this](const HistoryEntry &entry) {
        openCompare(entry.values,
                    QLocale().toString(entry.time.toLocalTime(), QLocale::ShortFormat));
    });
    connect(dialog, &HistoryDialog::saveAsProfileRequested, this,
            [this](const HistoryEntry &entry) { saveEntryAsProfile(entry.values, entry.time); });
    dialog->show();
}

void MainWindow::saveEntryAsProfile(const WireValues &values, const QDateTime &time)
{
    const QString suggested =
        documentsFolder() +
        QStringLiteral("/gimbal-settings-%1.json")
            .arg(time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss")));
    const QString fileName = QFileDialog::getSaveFileName(
        this, tr("Save the entry as a profile"), suggested, tr("Profiles (*.json);;All files (*)"));
    if (fileName.isEmpty())
        return;
    Profile profile = Profile::fromController(values);
    profile.saved = time;
    const ProfileFile::Result written = ProfileFile::writeReplacing(fileName, profile.toJson());
    if (!written)
        refuseSave(fileName, written.error);
    else
        statusBar()->showMessage(tr("Saved to %1").arg(QDir::toNativeSeparators(fileName)),
                                 FileMessageMs);
}

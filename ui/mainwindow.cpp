// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow.h"

#include "comparedialog.h"
#include "findcontrollerdialog.h"
#include "formfit.h"
#include "historydialog.h"
#include "historystore.h"
#include "portlist.h"
#include "profileuse.h"
#include "ui_mainwindow.h"
#include "valuetext.h"
#include "windowactions.h"
#include "windowlook.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStandardPaths>

#include <algorithm>

using namespace Protocol;

namespace {

// Where files are offered first: the user's documents, or home where there is no such folder.
QString documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

QString suggestedProfileName(const QDateTime &time)
{
    return documentsFolder() +
           QStringLiteral("/gimbal-settings-%1.json")
               .arg(time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss")));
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
    , model(new Controller(SessionPolicy::window(), this))
{
    form->setupUi(this);
    connectController();
    makeActions();
    for (const Parameter &parameter : parameterTable()) {
        QAbstractSpinBox *box = findChild<QAbstractSpinBox *>(QLatin1StringView(parameter.boxName));
        parameterBoxes[parameter.reportPosition] = box;
        // Return or leaving the box ends the edit: undo takes back the whole of it.
        connect(box, &QAbstractSpinBox::editingFinished, model, &Controller::finishEdit);
    }
    setWindowTitle(tr("GUI-1.4"));
    form->comboBox->setPortSource(describePorts);
    form->comboBox->setNewestReadBackPort([this] {
        const auto newest = history().newest();
        return newest ? newest->port : QString();
    });
    offerPorts(firstPorts);
    findControllerAction = new QAction(tr("Find the controller…"), this);
    findControllerAction->setObjectName(QStringLiteral("findControllerAction"));
    connect(findControllerAction, &QAction::triggered, this, &MainWindow::findController);
    windowActions->addExtraAction(findControllerAction);
    enableFindController(true);
    WindowLook::paintBackground(this);
    WindowLook::describeBoxes(parameterBoxes);
    makeStatusLabel();
    statusBar()->setStyleSheet(QStringLiteral("QStatusBar::item{border: 0px}"));
    formFit = std::make_unique<FormFit>(*form, this);
    formFit->fit();
    updateActions();
}

MainWindow::~MainWindow()
{
    // The controller goes first, while the window it tells is still whole; closing hands the
    // controller the bytes already written, such as a last edit.
    disconnect(model, nullptr, this, nullptr);
    delete model;
}

void MainWindow::connectController()
{
    // The session's read-back timer and its replies reach the window's own entry points.
    connect(model, &Controller::readBackDue, this, &MainWindow::aniateTimeout);
    connect(model, &Controller::repliesArrived, this, &MainWindow::readMyCom);
    connect(model, &Controller::stateChanged, this, &MainWindow::render);
    connect(model, &Controller::notice, this, &MainWindow::onNotice);
    connect(model, &Controller::valuesRead, this,
            [this](const WireValues &values, const QList<int> &kept) { showValues(values, kept); });
    connect(model, &Controller::valuesSent, this, [this](const QList<int> &positions) {
        showValues(model->heldValues(), {}, positions);
    });
    connect(model, &Controller::flashChanged, this, &MainWindow::refreshFlashMarks);
    connect(model, &Controller::applyFinished, this, [this](const WireValues &held) {
        if (comparing)
            comparing->showHeld(held);
    });
    connect(model, &Controller::applyInterrupted, this, [this](const QList<int> &sent) {
        if (comparing)
            comparing->showApplyInterrupted(sent);
    });
}

void MainWindow::offerPorts(const QStringList &portNames)
{
    offerPorts(namedPorts(portNames));
}

void MainWindow::offerPorts(const QList<PortDescription> &ports)
{
    if (!isConnected())
        form->comboBox->offerPorts(ports);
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
    if (isConnected() || findChild<FindControllerDialog *>())
        return;
    const QList<PortDescription> ports = form->comboBox->listedPorts();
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
        index >= 0 && !isConnected())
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
    question.setInformativeText(model->flash().closeQuestionText(model->heldValues()));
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

// --- The controller's state and notices --------------------------------------------------------

void MainWindow::render(Controller::State state)
{
    using State = Controller::State;
    const bool connected = state != State::Disconnected;
    form->comboBox->setEnabled(!connected);
    form->OpenpushButton->setEnabled(!connected);
    enableFindController(!connected);
    switch (state) {
    case State::Disconnected:
        showStatus(tr("Connected was closed!"), QStringLiteral("color:red"));
        // A dialog acts for the connection it was opened on only.
        if (comparing)
            comparing->setReadOnly(true);
        break;
    case State::Connecting:
        setCommandButtonsEnabled(false);
        showStatus(tr("Connecting……"), QStringLiteral("color:blue"));
        break;
    case State::NoAnswer:
        // A controller that never answers (wrong port, no power, another program on the line)
        // would otherwise leave "Connecting……" up for ever with every command disabled.
        showStatus(tr("No answer: wrong port, board off, or port in use?"),
                   QStringLiteral("color:red"));
        statusLabel->setToolTip(tr("The controller did not answer %1 requests for its "
                                   "parameters. Check that this is the controller's port, that "
                                   "the board is powered, and that no other program is talking "
                                   "to it; then Disconnect and Connect again.")
                                    .arg(ReadBackAttempts));
        break;
    case State::Garbled:
        showStatus(tr("Garbled answers: baud rate, cable, or another device on the port?"),
                   QStringLiteral("color:red"));
        statusLabel->setToolTip(tr("Something answered %1 requests for the parameters, but never "
                                   "with a whole, readable report. Check that the controller "
                                   "talks at 115200 baud, that the cable is sound, and that no "
                                   "other device is on this port; then Disconnect and Connect "
                                   "again.")
                                    .arg(ReadBackAttempts));
        break;
    case State::Calibrating:
        showStatus(tr("Calibrating……Please keep still！"), QStringLiteral("color:blue"));
        break;
    case State::Ready:
        setCommandButtonsEnabled(true);
        break;
    case State::Reading:
    case State::Applying:
    case State::Saving:
        // The label says what happened last: a report, a Write, a Read asked.
        break;
    }
    updateActions();
}

void MainWindow::onNotice(Controller::Notice kind, const QString &detail)
{
    using Notice = Controller::Notice;
    switch (kind) {
    case Notice::ValuesRead:
        showTemporaryMessage(tr("Read the data successfully!"), ReadMessageMs);
        showStatus(tr("Connected successful!"), QStringLiteral("border-width:0px"));
        setCommandButtonsEnabled(true);
        break;
    case Notice::CalibrationStep:
        statusLabel->setStyleSheet(QStringLiteral("color:blue"));
        break;
    case Notice::Calibrated:
        statusBar()->showMessage(tr("Calibrated successful!"), CalibratedMessageMs);
        showStatus(tr("Connected successful!"), QStringLiteral("color:blue"));
        break;
    case Notice::Written:
        showTemporaryMessage(tr("Write the data successfully!"), WriteMessageMs);
        statusLabel->setStyleSheet(QStringLiteral("border-width:0px"));
        break;
    case Notice::WriteRefused:
        showStatus(tr("Write failed: the port refused the data!"), QStringLiteral("color:red"));
        statusLabel->setToolTip(tr("The system did not take the bytes for the controller, so "
                                   "nothing was written to flash. Disconnect, check the cable "
                                   "and Connect again."));
        break;
    case Notice::DeviceLost:
        statusBar()->showMessage(tr("The serial device went away (unplugged?)."),
                                 DeviceLostMessageMs);
        break;
    case Notice::Saved:
        statusBar()->showMessage(tr("Saved to %1").arg(QDir::toNativeSeparators(detail)),
                                 FileMessageMs);
        break;
    case Notice::SaveRefused:
        statusBar()->showMessage(detail, FileMessageMs);
        showFileProblem(tr("Not saved"), detail);
        break;
    case Notice::HistoryUnavailable:
        // Said once; the window goes on without the history.
        statusBar()->showMessage(tr("The history is not kept: %1").arg(detail), FileMessageMs);
        break;
    }
}

void MainWindow::setCommandButtonsEnabled(bool enabled)
{
    form->ReadpushButton->setEnabled(enabled);
    form->WritepushButton->setEnabled(enabled);
    form->CompensatepushButton->setEnabled(enabled);
}

// --- Boxes and wire values --------------------------------------------------------------------

void MainWindow::showValues(const WireValues &values, const QList<int> &kept,
                            const QList<int> &only)
{
    for (const Parameter &parameter : parameterTable()) {
        const int position = parameter.reportPosition;
        if (kept.contains(position) || (!only.isEmpty() && !only.contains(position)))
            continue;
        QAbstractSpinBox *box = parameterBoxes[position];
        const double boxValue = toBoxValue(parameter, values[position]);
        // Showing must not change the controller: without the blocker every changed box would
        // echo its rounded or clamped value straight back.
        const QSignalBlocker blocker(box);
        if (auto *decimalBox = qobject_cast<QDoubleSpinBox *>(box))
            decimalBox->setValue(boxValue);
        else
            static_cast<QSpinBox *>(box)->setValue(int(boxValue));
    }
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

void MainWindow::sendBoxValue(const QAbstractSpinBox *box, double value)
{
    const int position =
        int(std::find(parameterBoxes.begin(), parameterBoxes.end(), box) - parameterBoxes.begin());
    model->setValue(position, toWireValue(parameterTable()[position], value));
}

void MainWindow::refreshFlashMarks()
{
    if (model->isConnected() && model->hasValues())
        FlashMarks::markBoxes(parameterBoxes, model->flash(), model->heldValues());
    else if (!model->flash().flashValues())
        for (QAbstractSpinBox *box : parameterBoxes)
            FlashMarks::clearMark(box);
    updateActions();
}

// --- The window's entry points ----------------------------------------------------------------

void MainWindow::aniateTimeout()
{
    model->read();
}

void MainWindow::readMyCom()
{
    model->handleReplies();
}

void MainWindow::on_OpenpushButton_clicked()
{
    const Failure failed = model->connectPort(form->comboBox->currentText());
    if (!failed)
        return;
    QMessageBox box(
        QMessageBox::Critical, tr("ERROR"),
        tr("Can't open the specified serial port, please check whether it is occupied!"),
        QMessageBox::Ok, this);
    // Qt's own button text is translated only where the system has Qt's translations.
    box.button(QMessageBox::Ok)->setText(tr("OK"));
    box.setInformativeText(failed.detail);
    box.exec();
}

void MainWindow::on_ClosepushButton_clicked()
{
    model->disconnectPort();
}

void MainWindow::on_ReadpushButton_clicked()
{
    if (!model->isConnected())
        return;
    model->read();
    statusLabel->setStyleSheet(QStringLiteral("color:blue"));
}

void MainWindow::on_WritepushButton_clicked()
{
    model->writeToFlash();
}

void MainWindow::on_CompensatepushButton_clicked()
{
    model->calibrate();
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
    connect(windowActions->undoAction(), &QAction::triggered, model, &Controller::undo);
    connect(windowActions->redoAction(), &QAction::triggered, model, &Controller::redo);
    connect(model, &Controller::editsChanged, this,
            [this] { windowActions->showEdits(model->edits()); });
    windowActions->showEdits(model->edits());
}

bool MainWindow::nativeEvent(const QByteArray &eventType, void *message, qintptr *result)
{
    return (windowActions && windowActions->handleNativeEvent(eventType, message, result)) ||
           QMainWindow::nativeEvent(eventType, message, result);
}

void MainWindow::updateActions()
{
    WindowActions::State state;
    state.connected = model->isConnected();
    state.parametersLoaded = model->hasValues();
    state.flashKnown = model->flash().flashValues().has_value();
    state.notInFlash = !model->notInFlash().isEmpty();
    windowActions->update(state);
}

HistoryStore &MainWindow::history()
{
    return model->history();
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
    if (!model->isConnected() || !model->hasValues())
        return;
    const QString fileName = QFileDialog::getSaveFileName(
        this, tr("Save settings to a file"), suggestedProfileName(QDateTime::currentDateTime()),
        tr("Profiles (*.json);;All files (*)"));
    if (!fileName.isEmpty())
        saveFreshReportTo(fileName);
}

void MainWindow::saveFreshReportTo(const QString &fileName)
{
    model->saveFreshReport(fileName);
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
    if (model->isConnected() && !model->hasValues()) {
        showFileProblem(tr("Not opened"),
                        tr("%1 was not opened: the controller's values are still being read. "
                           "Open it again once the window shows them; nothing was sent.")
                            .arg(shownName));
        return;
    }
    Failure failed;
    const std::optional<Profile> profile = ProfileUse::read(fileName, &failed);
    if (!profile) {
        showFileProblem(tr("Not a profile"),
                        tr("%1 is not a settings file of this program: %2. Nothing was sent.")
                            .arg(shownName, failed.detail));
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
    const bool connected = model->isConnected();
    // Not connected, the file is compared with the boxes, and nothing can be applied.
    auto *dialog =
        new CompareDialog(connected ? model->heldValues() : boxValues(), other, otherName, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setReadOnly(!connected);
    // Room for every row without scrolling, where the screen has it.
    dialog->resize(dialog->sizeHint().expandedTo(QSize(560, 590)));
    // What the dialog asks is for the connection it was opened on, and for no later one.
    const int connection = connected ? model->connection() : -2;
    connect(dialog, &CompareDialog::applyRequested, this,
            [this, connection](const QList<Profiles::ValueChange> &changes) {
                model->apply(changes, connection);
            });
    connect(dialog, &CompareDialog::writeRequested, this,
            [this, connection] { model->writeToFlash(connection); });
    comparing = dialog;
    dialog->show();
}

void MainWindow::revertToFlash()
{
    const QList<int> unsent = model->revertToFlash();
    if (unsent.isEmpty())
        return;
    QStringList names;
    for (int position : unsent)
        names.append(ValueText::name(parameterTable()[position]));
    statusBar()->showMessage(tr("Not restored, the port refused the data: %1")
                                 .arg(names.join(QCoreApplication::translate("ValueText", ", "))),
                             FileMessageMs);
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
    const QString fileName = QFileDialog::getSaveFileName(this, tr("Save the entry as a profile"),
                                                          suggestedProfileName(time),
                                                          tr("Profiles (*.json);;All files (*)"));
    if (fileName.isEmpty())
        return;
    if (const Failure failed = ProfileUse::saveValues(fileName, values, time))
        onNotice(Controller::Notice::SaveRefused,
                 ProfileUse::notSavedText(fileName, failed.detail));
    else
        onNotice(Controller::Notice::Saved, fileName);
}

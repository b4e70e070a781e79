// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow.h"

#include "controllersearch.h"
#include "formfit.h"
#include "historystore.h"
#include "parameterboxes.h"
#include "portlist.h"
#include "profileactions.h"
#include "statusview.h"
#include "ui_mainwindow.h"
#include "windowactions.h"
#include "windowlook.h"

#include <QAction>
#include <QCloseEvent>
#include <QMessageBox>
#include <QPushButton>

#include <utility>

using namespace Protocol;

// Joins the form to the controller session. An edit in a box is turned into a position and a wire
// value and handed to the session; values read or sent come back as signals that update the boxes,
// the flash marks and the status view. The constructors delegate to the last one, which sets up
// the form before the helpers that work on it and connects the session to the boxes before the
// status view. Closing is a conversation of its own: it waits for a running save, then asks the
// user.
MainWindow::MainWindow(QWidget *parent)
    : MainWindow(describedPorts, describedPorts(), parent)
{}

// Wraps the fixed names in a function, so asking again gives the same list.
MainWindow::MainWindow(const QStringList &portNames, QWidget *parent)
    : MainWindow([portNames] { return portNames; }, parent)
{}

// Calls the function once for the first offer and passes it on for later ones.
MainWindow::MainWindow(const std::function<QStringList()> &listPorts, QWidget *parent)
    : MainWindow(listPorts, listPorts(), parent)
{}

// Names become descriptions both now and each time the list is asked for again.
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
    // Comes first: the widgets exist only from here on. It also connects the on_..._clicked and
    // on_..._valueChanged slots by their names, so a renamed slot would lose its signal without a
    // compile error.
    form->setupUi(this);
    parameterBoxes = std::make_unique<ParameterBoxes>(*this);
    windowActions = new WindowActions(this);
    profileActions = new ProfileActions(*model, *windowActions, *parameterBoxes, this);
    connectController();
    connectActions();
    setWindowTitle(tr("GUI-1.4"));
    form->comboBox->setPortSource(describePorts);
    // Looked up each time it is called, so it follows read-backs added later; an empty history
    // gives an empty name.
    form->comboBox->setNewestReadBackPort([this] {
        const auto newest = history().newest();
        return newest ? newest->port : QString();
    });
    offerPorts(firstPorts);
    search = new ControllerSearch(*model, form->comboBox, windowActions, this);
    WindowLook::paintBackground(this);
    WindowLook::describeBoxes(parameterBoxes->boxes());
    status = new StatusView(*model, *form, statusBar(), this);
    connect(model, &Controller::stateChanged, status, &StatusView::render);
    connect(model, &Controller::notice, status, &StatusView::showNotice);
    // readMyCom() was connected to repliesArrived earlier, in connectController(), and Qt runs
    // direct connections in the order they were made. The replies are therefore handled before the
    // waiting display is updated.
    connect(model, &Controller::repliesArrived, status, &StatusView::showWaiting);
    connect(model, &Controller::jobStarted, status, &StatusView::showWaiting);
    connect(model, &Controller::jobEnded, status, &StatusView::showWaiting);
    connect(profileActions, &ProfileActions::notice, status, &StatusView::showNotice);
    connect(profileActions, &ProfileActions::message, status, &StatusView::showMessage);
    connect(search, &ControllerSearch::ended, status, &StatusView::showTemporaryMessage);
    // FormFit remembers the geometry it finds when it is made, so it must be made after setupUi()
    // and before anything resizes the form.
    formFit = std::make_unique<FormFit>(*form, this);
    formFit->fit();
    profileActions->updateActions();
}

MainWindow::~MainWindow()
{
    // The controller goes first, while the window and its parts are still whole, and tells
    // none of them while it goes; closing hands the controller the bytes already written, such
    // as a last edit.
    for (const QObject *view :
         std::initializer_list<const QObject *>{this, status, profileActions, search})
        disconnect(model, nullptr, view, nullptr);
    // As a child of the window, the controller would otherwise be deleted by the QObject
    // destructor, after the members of this class are gone. Deleting it here also takes it off the
    // window's list of children, so it is not deleted twice.
    delete model;
}

// Needs parameterBoxes to exist already, since it connects each box.
void MainWindow::connectController()
{
    // The session's read-back timer and its replies reach the window's own entry points.
    connect(model, &Controller::readBackDue, this, &MainWindow::aniateTimeout);
    connect(model, &Controller::repliesArrived, this, &MainWindow::readMyCom);
    connect(model, &Controller::valuesRead, this,
            [this](const WireValues &values, const QList<int> &kept) {
                parameterBoxes->show(values, kept);
            });
    // Puts the session's held values back into the boxes after a send. The list of kept positions
    // is empty here, as only a read-back supplies one.
    connect(model, &Controller::valuesSent, this, [this](const QList<int> &positions) {
        parameterBoxes->show(model->heldValues(), {}, positions);
    });
    connect(model, &Controller::flashChanged, this, &MainWindow::refreshFlashMarks);
    connect(model, &Controller::exitWaitEnded, this, &MainWindow::onExitWaitEnded);
    // Return or leaving a box ends the edit: undo takes back the whole of it.
    for (QAbstractSpinBox *box : parameterBoxes->boxes())
        connect(box, &QAbstractSpinBox::editingFinished, model, &Controller::finishEdit);
}

void MainWindow::connectActions()
{
    connect(windowActions->undoAction(), &QAction::triggered, model, &Controller::undo);
    connect(windowActions->redoAction(), &QAction::triggered, model, &Controller::redo);
    connect(model, &Controller::editsChanged, this,
            [this] { windowActions->showEdits(model->edits()); });
    // editsChanged reports only later changes, so the first state of undo and redo is set by hand.
    windowActions->showEdits(model->edits());
}

void MainWindow::offerPorts(const QStringList &portNames)
{
    offerPorts(namedPorts(portNames));
}

void MainWindow::offerPorts(const QList<PortDescription> &ports)
{
    // While a port is open the offer is dropped, not kept for later, and the list stays as it was.
    if (!isConnected())
        form->comboBox->offerPorts(ports);
}

void MainWindow::findController()
{
    search->start();
}

void MainWindow::saveFreshReportTo(const QString &fileName)
{
    profileActions->saveFreshReportTo(fileName);
}

void MainWindow::openProfile(const QString &fileName)
{
    profileActions->openProfile(fileName);
}

CompareDialog *MainWindow::compareDialog() const
{
    return profileActions->compareDialog();
}

TimelineView *MainWindow::timelineView() const
{
    return profileActions->timelineView();
}

// What the boxes hold now, which need not equal the session's own model->heldValues().
WireValues MainWindow::boxValues() const
{
    return parameterBoxes->values();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // A save still under way postpones the close. onExitWaitEnded() takes it up again when the
    // wait is over.
    if (model->exitWaitsForSave()) {
        // Closing now would drop the file without a word: the question comes once it is saved.
        status->showMessage(tr("Saving: the window asks about closing once the controller's "
                               "values are in the file"),
                            0);
        // The message above has a timeout of 0, so it stays until onExitWaitEnded() clears it.
        event->ignore();
        return;
    }
    QMessageBox question(QMessageBox::Information, tr("GUI Closed"),
                         tr("Please make sure the parameter has been written into the flash, exit "
                            "the program now?"),
                         QMessageBox::NoButton, this);
    // Action roles keep Qt from choosing an escape button, so Esc and the title bar do nothing.
    QPushButton *exitButton = question.addButton(tr("Exit"), QMessageBox::ActionRole);
    QPushButton *cancelButton = question.addButton(tr("Cancel"), QMessageBox::ActionRole);
    // Return picks Cancel, so leaving takes a deliberate choice.
    question.setDefaultButton(cancelButton);
    question.setWindowFlag(Qt::WindowCloseButtonHint, false);
    // The question stays as it is; what would be lost at the next restart comes below it.
    question.setInformativeText(model->flash().closeQuestionText(model->heldValues()));
    // Runs an event loop of its own, so the session goes on working while the question is open;
    // the text set above does not follow later changes.
    question.exec();
    if (question.clickedButton() == exitButton)
        event->accept();
    else if (question.clickedButton() == cancelButton)
        event->ignore();
}

void MainWindow::onExitWaitEnded(bool mayExit)
{
    // A file not written says why in a box of its own; the user then decides again.
    statusBar()->clearMessage();
    // Queued, so that the signal from the controller has returned before close() runs.
    // closeEvent() then opens its question from the event loop instead of from inside the
    // controller's call.
    if (mayExit)
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

// Events can arrive while the constructor is still running, before formFit is set, hence the null
// test. fit() changes sizes but not the font, so it does not bring itself back here with a font
// change.
void MainWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // The desktop's font or style can change while the window is open.
    if (formFit && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange))
        formFit->fit();
}

bool MainWindow::nativeEvent(const QByteArray &eventType, void *message, qintptr *result)
{
    // The window can get native events before windowActions is made. An event that it handles is
    // not passed on to QMainWindow.
    return (windowActions && windowActions->handleNativeEvent(eventType, message, result)) ||
           QMainWindow::nativeEvent(eventType, message, result);
}

// --- Boxes and wire values --------------------------------------------------------------------

void MainWindow::sendBoxValue(const QAbstractSpinBox *box, double value)
{
    // Integer and decimal boxes share this path, as a double holds every int exactly. The box
    // itself is the key: toWire() gives the position of its value along with the wire form.
    const auto [position, wire] = parameterBoxes->toWire(box, value);
    model->setValue(position, wire);
}

void MainWindow::refreshFlashMarks()
{
    const FlashMarks::Boxes &boxes = parameterBoxes->boxes();
    // Three cases. Connected with values, the boxes are marked against the flash. Otherwise the
    // marks are cleared if no flash values are known, and left as they are if some are.
    if (model->isConnected() && model->hasValues()) {
        FlashMarks::markBoxes(boxes, model->flash(), model->heldValues());
        // Comes after markBoxes(), so the unconfirmed mark is set last on these boxes.
        for (const int position : model->unconfirmed())
            FlashMarks::markBox(boxes[position], tr("Sent, not confirmed by the controller"));
    } else if (!model->flash().flashValues())
        for (QAbstractSpinBox *box : boxes)
            FlashMarks::clearMark(box);
}

// --- The window's entry points ----------------------------------------------------------------

void MainWindow::aniateTimeout()
{
    // Only asks for the values; the answer comes later through repliesArrived and readMyCom().
    model->read();
}

void MainWindow::readMyCom()
{
    model->handleReplies();
}

void MainWindow::on_OpenpushButton_clicked()
{
    // A Failure that tests false means the port is open.
    const Failure failed = model->connectPort(form->comboBox->currentText());
    if (!failed)
        return;
    QMessageBox box(
        QMessageBox::Critical, tr("ERROR"),
        tr("Can't open the specified serial port, please check whether it is occupied!"),
        QMessageBox::Ok, this);
    // Qt's own button text is translated only where the system has Qt's translations.
    box.button(QMessageBox::Ok)->setText(tr("OK"));
    // The main text is the same for every failure; the detail tells this one apart.
    box.setInformativeText(failed.detail);
    box.exec();
}

void MainWindow::on_ClosepushButton_clicked()
{
    model->disconnectPort();
}

void MainWindow::on_ReadpushButton_clicked()
{
    // Without this test the status would say that a read was asked for while no port is open.
    if (!model->isConnected())
        return;
    model->read();
    status->showReadAsked();
}

void MainWindow::on_WritepushButton_clicked()
{
    // Returns no result here; the marks on the boxes are redrawn when the session emits
    // flashChanged.
    model->writeToFlash();
}

void MainWindow::on_CompensatepushButton_clicked()
{
    model->calibrate();
}

// This slot and those below hand over their own box, from which sendBoxValue() finds the position.
// One edit can change the value several times, and each change is passed on; editingFinished then
// closes the edit, so that undo takes it back as a whole.
void MainWindow::on_RollPspinBox_valueChanged(int value)
{
    sendBoxValue(form->RollPspinBox, value);
}

// The decimal value goes on unrounded; its conversion to the wire form is left to toWire().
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

// The limits take the same path as the other values, each sent by itself when its own box changes.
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

// Not tied to roll or pitch, yet handled no differently: the box alone decides which position is
// written.
void MainWindow::on_accspinBox_valueChanged(int value)
{
    sendBoxValue(form->accspinBox, value);
}

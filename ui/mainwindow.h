// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "controller.h"
#include "conversation.h"
#include "flashmarks.h"
#include "historyentry.h"
#include "parametertable.h"
#include "portdescription.h"
#include "valuedifferences.h"

#include <QMainWindow>
#include <QStringList>

#include <functional>
#include <memory>

class CompareDialog;
class ControllerSearch;
class FormFit;
class HistoryStore;
class ParameterBoxes;
class QAbstractSpinBox;
class ProfileActions;
class StatusView;
class TimelineView;
class TrafficLog;
class WindowActions;

// The generated form is named after the window so that its texts live in the "MainWindow"
// translation context; the rest of the code knows it as the form record.
class Ui_MainWindow;
using MainWindowForm = Ui_MainWindow;

// A view of one Controller: the boxes show and send its values (ParameterBoxes), the status bar
// and buttons its state (StatusView), the settings actions and their dialogs its files and
// history (ProfileActions); ControllerSearch finds the port. What the controller holds, and
// whether a read, save or apply is waiting, is the controller's alone. The window's named slots
// and entry points only forward to it.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    static constexpr int ReadBackDelayMs = SessionPolicy::window().readBackDelayMs;
    // After the read-back, how long a request may go unanswered before it is asked again, and
    // how many requests in all before the window says the controller does not answer.
    static constexpr int ReadBackRetryMs = SessionPolicy::window().retryMs;
    static constexpr int ReadBackAttempts = SessionPolicy::window().requestsPerRead;

    // Lists the ports the system enumerates.
    explicit MainWindow(QWidget *parent = nullptr);
    // Lists exactly these names (each cut at its first NUL character).
    explicit MainWindow(const QStringList &portNames, QWidget *parent = nullptr);
    // Asks `listPorts` for the names at once, and again whenever the user opens the port list
    // while not connected.
    explicit MainWindow(const std::function<QStringList()> &listPorts, QWidget *parent = nullptr);
    // Lists `firstPorts` at first, and asks `listPorts` only when the user opens the list.
    MainWindow(const std::function<QStringList()> &listPorts, const QStringList &firstPorts,
               QWidget *parent = nullptr);
    // The same with what the system knows about each port, shown in the opened list.
    MainWindow(const std::function<QList<PortDescription>()> &describePorts,
               const QList<PortDescription> &firstPorts, QWidget *parent = nullptr);
    ~MainWindow() override;

    // Every byte of later connections is recorded here; the log must outlive the window.
    void setTrafficLog(TrafficLog *log) { model->setTrafficLog(log); }

    // Lists these ports, keeping a port the user chose chosen (else choosing the likely one);
    // ignored while connected.
    void offerPorts(const QStringList &portNames);
    void offerPorts(const QList<PortDescription> &ports);

    bool isConnected() const { return model->isConnected(); }
    bool isReadPending() const { return model->isReadPending(); }
    bool areParametersLoaded() const { return model->hasValues(); }
    // What the window shows.
    Controller &controller() const { return *model; }

    // The context menu's actions, their shortcuts and the dropped files.
    WindowActions *settingsActions() const { return windowActions; }
    // Asks the controller for a fresh report and saves it into `fileName` once it is there.
    void saveFreshReportTo(const QString &fileName);
    // Opens a profile file in the compare dialog, or says why it cannot.
    void openProfile(const QString &fileName);
    // The compare dialog shown now, if any.
    CompareDialog *compareDialog() const;
    // The timeline shown now, if any.
    TimelineView *timelineView() const;
    // The values of the boxes, in wire units.
    Protocol::WireValues boxValues() const;
    const FlashState &flash() const { return model->flash(); }
    // Where the history is kept; made on first use.
    HistoryStore &history() { return model->history(); }
public slots:
    // Tries the listed ports for a controller (opening a port resets many devices, so only when
    // asked) and chooses the first that answered.
    void findController();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool nativeEvent(const QByteArray &eventType, void *message, qintptr *result) override;

private slots:
    void aniateTimeout();
    void readMyCom();

    void on_OpenpushButton_clicked();
    void on_ClosepushButton_clicked();
    void on_ReadpushButton_clicked();
    void on_WritepushButton_clicked();
    void on_RollPspinBox_valueChanged(int value);
    void on_RollIdoubleSpinBox_valueChanged(double value);
    void on_RollDspinBox_valueChanged(int value);
    void on_RollPOWERspinBox_valueChanged(int value);
    void on_PitchPspinBox_valueChanged(int value);
    void on_PitchIdoubleSpinBox_valueChanged(double value);
    void on_PitchDspinBox_valueChanged(int value);
    void on_PitchPOWERspinBox_valueChanged(int value);
    void on_RollrcminspinBox_valueChanged(int value);
    void on_RollrcmaxspinBox_valueChanged(int value);
    void on_PitchrcminspinBox_valueChanged(int value);
    void on_PitchrcmaxspinBox_valueChanged(int value);
    void on_RolloffsetspinBox_valueChanged(int value);
    void on_PitchoffsetspinBox_valueChanged(int value);
    void on_accspinBox_valueChanged(int value);
    void on_CompensatepushButton_clicked();

private:
    void connectController();
    void connectActions();
    void sendBoxValue(const QAbstractSpinBox *box, double value);
    void refreshFlashMarks();
    void onExitWaitEnded(bool mayExit);

    std::unique_ptr<MainWindowForm> form;
    std::unique_ptr<FormFit> formFit;
    // What the window is a view of.
    Controller *model = nullptr;
    std::unique_ptr<ParameterBoxes> parameterBoxes;
    WindowActions *windowActions = nullptr;
    ProfileActions *profileActions = nullptr;
    ControllerSearch *search = nullptr;
    StatusView *status = nullptr;
};

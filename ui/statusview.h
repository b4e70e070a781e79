// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "controller.h"

#include <QObject>

class QLabel;
class QStatusBar;
class Ui_MainWindow;

// The controller's state and notices as the window shows them: the status label, the status
// bar's passing messages and which connection and command buttons can be used.
class StatusView : public QObject
{
    Q_OBJECT

public:
    static constexpr int ReadMessageMs = 1000;
    static constexpr int WriteMessageMs = 1000;
    static constexpr int CalibratedMessageMs = 2000;
    static constexpr int DeviceLostMessageMs = 5000;
    static constexpr int FileMessageMs = 5000;

    // Puts the status label into `statusBar`, saying that nothing is connected.
    StatusView(const Controller &controller, Ui_MainWindow &form, QStatusBar *statusBar,
               QObject *parent = nullptr);

    void render(Controller::State state);
    void showNotice(Controller::Notice kind, const QString &detail);
    // A passing message in the status bar, in the colour of the window's own messages.
    void showTemporaryMessage(const QString &text, int milliseconds);
    // A passing message in the status bar as it is.
    void showMessage(const QString &text, int milliseconds);
    // The user asked for the parameters again.
    void showReadAsked();
    // Says what a job waits for while the controller works through earlier requests.
    void showWaiting();

private:
    void showStatus(const QString &text, const QString &styleSheet);
    void setCommandButtonsEnabled(bool enabled);

    const Controller &controller;
    Ui_MainWindow &form;
    QStatusBar *bar;
    QLabel *label;
    // The last waiting message shown, to take it away once nothing is waited for.
    QString waiting;
};

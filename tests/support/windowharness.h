// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mainwindow.h"
#include "pseudoterminalpair.h"
#include "testdata.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>

#include <memory>

// A window whose first listed port is a pseudo-terminal played by the test (or by gimbal-sim,
// when a device path is given).
class WindowHarness
{
public:
    explicit WindowHarness(const QString &devicePath = {});

    MainWindow &window() { return *mainWindow; }
    // Only for a harness made without a device path.
    PseudoTerminalPair &controller();

    void clickConnect();
    // Clicks Connect; a box that says the port did not open is closed, so that no test waits
    // on it for ever: returns what it said, empty when the port opened.
    QString tryConnect();
    void clickDisconnect();
    // Asks for the parameters as the read-back timer does when it fires.
    void fireReadBack();
    // Asks for the parameters the way the timer does and answers with `report`; returns once
    // the window has taken it. Only for a harness made without a device path.
    void readBack(const QByteArray &report = TestData::reportOf());
    // Ends the wait for an answer to the last read request now, as its timer would.
    void expireReadRetry();

    // What the window has sent since the last call; waits for `expected` bytes at most. Only
    // for a harness made without a device path.
    QByteArray sentBytes(qsizetype expected = 0, int timeoutMs = 3000);
    // Lets queued writes go out and reports whether any byte left the window.
    QByteArray bytesSentMeanwhile();

    QLabel *statusLabel();
    QStatusBar *statusBar() { return mainWindow->statusBar(); }
    QPushButton *button(const char *name);
    QComboBox *portList();
    QSpinBox *spinBox(const char *name);
    QDoubleSpinBox *decimalBox(const char *name);

private:
    std::unique_ptr<PseudoTerminalPair> pty;
    std::unique_ptr<MainWindow> mainWindow;
};

// A harness whose window is connected to the test's pseudo-terminal from the start.
struct ConnectedWindow : WindowHarness
{
    ConnectedWindow() { clickConnect(); }
};

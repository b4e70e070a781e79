// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "portdescription.h"

#include <QObject>
#include <QStringList>

class Controller;
class PortComboBox;
class QAction;
class QWidget;
class WindowActions;

// "Find the controller…": the action, usable only while not connected, and what follows its
// dialog: the first port that answered is chosen and the status bar says how it went.
class ControllerSearch : public QObject
{
    Q_OBJECT

public:
    static constexpr int MessageMs = 10000;

    // Adds the action to `actions`; its dialog opens over `window`.
    ControllerSearch(Controller &controller, PortComboBox *ports, WindowActions *actions,
                     QWidget *window);

    // Tries the listed ports for a controller and chooses the first that answered.
    void start();

signals:
    // How the search ended, for the status bar.
    void ended(const QString &message, int milliseconds);

private:
    void enable(bool enabled);
    void onEnded(const QList<PortDescription> &tried, const QStringList &found, bool cancelled);

    Controller &controller;
    PortComboBox *ports;
    QWidget *window;
    QAction *action;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class QWindow;

// Runs a task once, after the window's first picture is on the screen: work that can wait
// (reading the system's serial ports, the icon) then neither delays the window nor competes
// with it for the processor. Should the platform never say that the window is shown (started
// minimised, say), the task runs after a second all the same.
class AfterFirstPicture : public QObject
{
    Q_OBJECT

public:
    AfterFirstPicture(QWindow *window, std::function<void()> task, QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void runSoon();

    QPointer<QWindow> window;
    std::function<void()> task;
    QTimer fallback;
};

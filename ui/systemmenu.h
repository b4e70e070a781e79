// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>

class QAction;
class QByteArray;
class QWidget;

// The window's own entries in its system menu (Alt+Space), as Windows terminal programs add
// theirs. Elsewhere the window has no such menu and this does nothing.
class SystemMenu
{
public:
    SystemMenu(QWidget *window, const QList<QAction *> &actions);

    // Adds the entries once the window has its native handle; later calls do nothing.
    void install();
    // Runs the action of a chosen entry; when the menu opens, gives each entry its action's
    // text and greys out the disabled ones.
    bool handleNativeEvent(const QByteArray &eventType, void *message, qintptr *result);

private:
    QWidget *window;
    QList<QAction *> entries;
    bool installed = false;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#include "systemmenu.h"

// X11 and Wayland window managers draw their own window menus; there is nothing to add to.

SystemMenu::SystemMenu(QWidget *window, const QList<QAction *> &actions)
    : window(window)
    , entries(actions)
{}

void SystemMenu::install()
{
    installed = true;
}

bool SystemMenu::handleNativeEvent(const QByteArray &, void *, qintptr *)
{
    return false;
}

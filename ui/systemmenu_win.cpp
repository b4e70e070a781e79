// SPDX-License-Identifier: GPL-3.0-or-later
#include "systemmenu.h"

#include <QAction>
#include <QByteArray>
#include <QKeySequence>
#include <QWidget>

#include <windows.h>

namespace {

// System command ids keep their four low bits free for Windows and stay below its own
// (0xF000 and up).
constexpr UINT FirstCommand = 0x1000;
// Steps of 0x10 keep the ids distinct once handleNativeEvent() masks off the low four bits: index
// 0 gives 0x1000, index 1 gives 0x1010. Below 0xF000 there is room for 3584 entries.
constexpr UINT CommandStep = 0x10;

UINT commandOf(qsizetype index)
{
    return FirstCommand + UINT(index) * CommandStep;
}

std::wstring entryText(const QAction *action)
{
    QString text = action->text();
    // Windows sets what follows a tab in a menu text in a column of its own, where shortcuts
    // belong.
    if (!action->shortcut().isEmpty())
        text += u'\t' + action->shortcut().toString(QKeySequence::NativeText);
    return text.toStdWString();
}

} // namespace

SystemMenu::SystemMenu(QWidget *window, const QList<QAction *> &actions)
    : window(window)
    , entries(actions)
{}

void SystemMenu::install()
{
    if (installed)
        return;
    // Set before the menu is fetched, so a later call appends nothing twice; it also opens
    // handleNativeEvent() to messages.
    installed = true;
    // FALSE gives the window's own copy of the menu, which may be changed; TRUE would reset it to
    // the default.
    const HMENU menu = GetSystemMenu(reinterpret_cast<HWND>(window->winId()), FALSE);
    if (!menu)
        return;
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    for (qsizetype i = 0; i < entries.size(); ++i)
        AppendMenuW(menu, MF_STRING, commandOf(i), entryText(entries.at(i)).c_str());
}

bool SystemMenu::handleNativeEvent(const QByteArray &eventType, void *message, qintptr *result)
{
    if (!installed || eventType != "windows_generic_MSG")
        return false;
    const MSG *msg = static_cast<const MSG *>(message);
    if (msg->message == WM_INITMENU) {
        const HMENU menu = GetSystemMenu(msg->hwnd, FALSE);
        // The message comes for other menus of the window too, and wParam says which one is
        // opening.
        if (reinterpret_cast<HMENU>(msg->wParam) == menu) {
            // Texts change too ("Undo Roll P 30 → 20").
            for (qsizetype i = 0; i < entries.size(); ++i)
                ModifyMenuW(menu, commandOf(i),
                            MF_BYCOMMAND | MF_STRING |
                                (entries.at(i)->isEnabled() ? MF_ENABLED : MF_GRAYED),
                            commandOf(i), entryText(entries.at(i)).c_str());
        }
        // Not claimed, so that Windows still prepares the menu itself.
        return false;
    }
    if (msg->message != WM_SYSCOMMAND)
        return false;
    // Windows uses the low four bits itself: 0x1013 becomes 0x1010, which is entry 1.
    const UINT command = UINT(msg->wParam) & 0xFFF0;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (command == commandOf(i)) {
            if (entries.at(i)->isEnabled())
                entries.at(i)->trigger();
            *result = 0;
            // An entry's command is claimed even when its action is disabled and nothing was
            // triggered.
            return true;
        }
    }
    return false;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class EditHistory;
class QAction;
class QMenu;
class QMainWindow;
class QKeyEvent;
class QPoint;
class SystemMenu;

// The window's own actions, reached without a menu bar: its context menu (right-click anywhere
// that is not an editor), their shortcuts, a profile file dropped onto the window and, on
// Windows, the window's system menu.
class WindowActions : public QObject
{
    Q_OBJECT

public:
    // What the window is doing, for which actions can be used and why not.
    struct State
    {
        bool connected = false;
        bool parametersLoaded = false;
        bool flashKnown = false;
        bool notInFlash = false;
    };

    explicit WindowActions(QMainWindow *window);
    ~WindowActions() override;

    QAction *saveAction() const { return save; }
    QAction *loadAction() const { return load; }
    QAction *historyAction() const { return history; }
    QAction *timelineAction() const { return timeline; }
    QAction *revertAction() const { return revert; }
    // Ctrl+Z; Ctrl+Shift+Z and Ctrl+Y. They reach the window from inside a box too, where the
    // box's own text undo would otherwise take them.
    QAction *undoAction() const { return undo; }
    QAction *redoAction() const { return redo; }

    // Actions that other parts of the window add (such as finding the controller) go at the
    // end of the context menu and the system menu.
    void addExtraAction(QAction *action);
    QList<QAction *> actions() const;

    void update(const State &state);
    // Undo and redo say what they would send, and are enabled only when there is something.
    void showEdits(const EditHistory &edits);
    // The context menu as it would show now; the caller owns it.
    QMenu *makeContextMenu(QWidget *parent) const;

    // The window's native events, for the system menu's entries; true when one was handled.
    bool handleNativeEvent(const QByteArray &eventType, void *message, qintptr *result);

signals:
    // A file was dropped onto the window.
    void fileDropped(const QString &fileName);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAction *makeAction(const QString &text, const QKeySequence &shortcut);
    static void enable(QAction *action, const QString &whatItDoes, const QString &whyNot);
    void showContextMenu(const QPoint &globalPosition);
    void watchBoxes();
    bool isUndoOrRedo(const QKeyEvent &key) const;

    QMainWindow *window;
    QAction *save;
    QAction *load;
    QAction *history;
    QAction *timeline;
    QAction *revert;
    QAction *undo;
    QAction *redo;
    QList<QAction *> extras;
    std::unique_ptr<SystemMenu> systemMenu;
};

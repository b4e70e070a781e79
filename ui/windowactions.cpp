// SPDX-License-Identifier: GPL-3.0-or-later
#include "windowactions.h"

#include "edithistory.h"
#include "systemmenu.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

namespace {

// The one local file a drag carries, or nothing.
QString droppedFile(const QMimeData *mime)
{
    // Two files at once, or a single remote URL, give an empty string just as no file does, so
    // callers need only test for empty.
    if (!mime || !mime->hasUrls() || mime->urls().size() != 1)
        return {};
    const QUrl url = mime->urls().first();
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

} // namespace

// The order matters: enable() and update() dereference the actions, so each one has to be made
// first. The closing update(State()) starts the window as not connected, with save and revert
// disabled and load usable.
WindowActions::WindowActions(QMainWindow *window)
    : QObject(window)
    , window(window)
{
    save = makeAction(tr("Save settings to a file…"), QKeySequence::Save);
    load = makeAction(tr("Load settings from a file…"), QKeySequence::Open);
    history = makeAction(tr("History…"), QKeySequence(Qt::CTRL | Qt::Key_H));
    timeline = makeAction(tr("Timeline…"), QKeySequence(Qt::CTRL | Qt::Key_T));
    revert = makeAction(tr("Revert to the values in flash"), QKeySequence());
    undo = makeAction(tr("Undo"), QKeySequence::Undo);
    redo = makeAction(tr("Redo"), QKeySequence::Redo);
    // Both usual keys, whichever the desktop's Redo is.
    QList<QKeySequence> redoKeys = QKeySequence::keyBindings(QKeySequence::Redo);
    for (const QKeySequence &usual :
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)}) {
        // The platform's own keys stay first and nothing is listed twice: if the platform binds
        // only Ctrl+Y, the list becomes Ctrl+Y, Ctrl+Shift+Z.
        if (!redoKeys.contains(usual))
            redoKeys.append(usual);
    }
    // Replaces the single shortcut that makeAction() set.
    redo->setShortcuts(redoKeys);
    undo->setEnabled(false);
    redo->setEnabled(false);
    // An empty reason enables the action. update() does not touch history or timeline, so they
    // stay usable without a connection.
    enable(history, tr("Every read-back that changed something, newest first"), {});
    enable(timeline, tr("How each value of this board changed, as plots, with the notes"), {});
    window->setAcceptDrops(true);
    window->installEventFilter(this);
    watchBoxes();
    update(State());
}

// Defined here, where SystemMenu is a complete type, because the header only declares it and
// unique_ptr needs the full type to delete it.
WindowActions::~WindowActions() = default;

QAction *WindowActions::makeAction(const QString &text, const QKeySequence &shortcut)
{
    auto *action = new QAction(text, this);
    action->setShortcut(shortcut);
    // Shortcuts reach the window even while a box has the focus.
    action->setShortcutContext(Qt::WindowShortcut);
    // A window shortcut works only once its action belongs to a widget of that window; being a
    // child of this object is not enough.
    window->addAction(action);
    return action;
}

void WindowActions::addExtraAction(QAction *action)
{
    // Ownership stays with the caller. The context menu reads the list each time it is built, but
    // the system menu takes it once, at the window's first show, so an action added later is
    // missing there.
    extras.append(action);
    window->addAction(action);
}

QList<QAction *> WindowActions::actions() const
{
    return QList<QAction *>{undo, redo, save, load, history, timeline, revert} + extras;
}

// `whyNot` both decides and explains: empty enables the action and shows what it does, anything
// else disables it and takes the place of that text in the tooltip and status tip.
void WindowActions::enable(QAction *action, const QString &whatItDoes, const QString &whyNot)
{
    action->setEnabled(whyNot.isEmpty());
    const QString tip = whyNot.isEmpty() ? whatItDoes : whyNot;
    action->setToolTip(tip);
    action->setStatusTip(tip);
}

void WindowActions::update(const State &state)
{
    QString saveWhyNot;
    if (!state.connected)
        saveWhyNot = tr("Not connected: connect to the controller to save its settings");
    else if (!state.parametersLoaded)
        saveWhyNot = tr("Waiting for the controller's parameters to be read");
    enable(save, tr("Ask the controller for its values and save them into a profile file"),
           saveWhyNot);

    // Unlike save, load works without a connection. The one state that disables it is being
    // connected with the parameters still unread.
    enable(load,
           state.connected ? tr("Compare a profile file with the controller and apply it")
                           : tr("Compare a profile file with the values in the window"),
           state.connected && !state.parametersLoaded
               ? tr("Waiting for the controller's parameters to be read")
               : QString());

    // The first condition that fails gives the reason, so the order counts: connected with
    // flashKnown and notInFlash both false says the flash is not known yet, not that every value
    // is in it.
    QString revertWhyNot;
    if (!state.connected)
        revertWhyNot = tr("Not connected");
    else if (!state.flashKnown)
        revertWhyNot = tr("What the flash holds is known after the first read-back");
    else if (!state.notInFlash)
        revertWhyNot = tr("Every value is in flash");
    enable(revert, tr("Send the values the flash holds back through the boxes"), revertWhyNot);
}

void WindowActions::showEdits(const EditHistory &edits)
{
    undo->setText(edits.undoText());
    redo->setText(edits.redoText());
    enable(undo, tr("Send the value this edit replaced"),
           edits.canUndo() ? QString() : tr("No live edit to undo on this connection"));
    enable(redo, tr("Send the undone value again"),
           edits.canRedo() ? QString() : tr("Nothing undone to redo"));
}

// The menu shows the shared actions themselves, not copies, so their state and tips stay current
// while it is open, and deleting the menu leaves them alive.
QMenu *WindowActions::makeContextMenu(QWidget *parent) const
{
    auto *menu = new QMenu(parent);
    // Disabled entries say why in their tooltips.
    menu->setToolTipsVisible(true);
    menu->addAction(undo);
    menu->addAction(redo);
    menu->addSeparator();
    menu->addAction(save);
    menu->addAction(load);
    menu->addAction(history);
    menu->addAction(timeline);
    menu->addSeparator();
    menu->addAction(revert);
    // Actions added by other parts of the window follow here.
    if (!extras.isEmpty()) {
        menu->addSeparator();
        menu->addActions(extras);
    }
    return menu;
}

void WindowActions::showContextMenu(const QPoint &globalPosition)
{
    QMenu *menu = makeContextMenu(window);
    // popup() returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPosition);
}

bool WindowActions::handleNativeEvent(const QByteArray &eventType, void *message, qintptr *result)
{
    // Until the window is first shown there is no system menu, and every message is reported as
    // not handled.
    return systemMenu && systemMenu->handleNativeEvent(eventType, message, result);
}

// Can be called again without harm: installing the same filter twice on an object only moves it to
// the front, so a box does not report an event twice. A box created after the window's first show
// is not watched.
void WindowActions::watchBoxes()
{
    for (QAbstractSpinBox *box : window->findChildren<QAbstractSpinBox *>())
        box->installEventFilter(this);
}

bool WindowActions::isUndoOrRedo(const QKeyEvent &key) const
{
    const QKeySequence pressed(key.keyCombination());
    for (const QAction *action : {undo, redo}) {
        for (const QKeySequence &shortcut : action->shortcuts()) {
            // Modifiers are part of the comparison, and a key that is only the start of a longer
            // sequence does not count.
            if (shortcut.matches(pressed) == QKeySequence::ExactMatch)
                return true;
        }
    }
    return false;
}

bool WindowActions::eventFilter(QObject *watched, QEvent *event)
{
    // Anything other than the window is a box registered by watchBoxes(), and the window's cases
    // below must not run for it.
    if (watched != window) {
        // Not taken by the box: the shortcut goes to the window's action, which undoes what
        // was sent, not only the box's text.
        if (event->type() == QEvent::ShortcutOverride &&
            isUndoOrRedo(*static_cast<QKeyEvent *>(event)))
            return true;
        return QObject::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::Show:
        // By now every action, those added by others too, is known.
        if (!systemMenu) {
            systemMenu = std::make_unique<SystemMenu>(window, actions());
            systemMenu->install();
            // Boxes made after this object too.
            watchBoxes();
        }
        // Breaking rather than returning true lets the window handle its own show event as well.
        break;
    case QEvent::ContextMenu:
        // Editors keep their own menus; only what reaches the window itself gets this one.
        showContextMenu(static_cast<QContextMenuEvent *>(event)->globalPos());
        return true;
    // Both events need accepting, or the drop is refused. The one cast serves both because
    // QDragEnterEvent derives from QDragMoveEvent.
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDragMoveEvent *>(event);
        if (!droppedFile(drag->mimeData()).isEmpty()) {
            drag->acceptProposedAction();
            return true;
        }
        // A drag without exactly one local file is left unaccepted here and goes on to the default
        // handling.
        break;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const QString fileName = droppedFile(drop->mimeData());
        if (!fileName.isEmpty()) {
            drop->acceptProposedAction();
            // The file is neither opened nor checked here; whoever is connected to the signal does
            // that.
            emit fileDropped(fileName);
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

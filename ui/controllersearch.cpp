// SPDX-License-Identifier: GPL-3.0-or-later
#include "controllersearch.h"

#include "controller.h"
#include "findcontrollerdialog.h"
#include "portcombobox.h"
#include "windowactions.h"

#include <QAction>
#include <QCoreApplication>

// The texts here are the window's and keep its translation context, "MainWindow".

ControllerSearch::ControllerSearch(Controller &controller, PortComboBox *ports,
                                   WindowActions *actions, QWidget *window)
    : QObject(window)
    , controller(controller)
    , ports(ports)
    , window(window)
    , action(new QAction(QCoreApplication::translate("MainWindow", "Find the controller…"), window))
{
    action->setObjectName(QStringLiteral("findControllerAction"));
    connect(action, &QAction::triggered, this, &ControllerSearch::start);
    actions->addExtraAction(action);
    // Sets the starting state and status tip by hand, as the connection below acts only on later
    // changes.
    enable(true);
    connect(&controller, &Controller::stateChanged, this,
            [this](Controller::State state) { enable(state == Controller::State::Disconnected); });
}

void ControllerSearch::enable(bool enabled)
{
    action->setEnabled(enabled);
    action->setStatusTip(
        enabled ? QCoreApplication::translate(
                      "MainWindow", "Try each free USB serial adapter for the controller. Opening "
                                    "a port resets many devices, so this runs only when you ask.")
                : QCoreApplication::translate("MainWindow",
                                              "Disconnect first: the controller's port is open."));
}

void ControllerSearch::start()
{
    // start() is public and can be called without the action, so it checks the connection itself.
    // Looking for an existing dialog keeps two searches from running at once.
    if (controller.isConnected() || window->findChild<FindControllerDialog *>())
        return;
    // The lambda keeps its own copy of this list, so onEnded() gets the ports that were searched
    // even if the combo box has changed since.
    const QList<PortDescription> tried = ports->listedPorts();
    auto *dialog = new FindControllerDialog(tried, window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Connected before the search starts, so its end can't be missed.
    connect(dialog, &FindControllerDialog::searchEnded, this,
            [this, tried](const QStringList &found, bool cancelled) {
                onEnded(tried, found, cancelled);
            });
    // open() returns at once, unlike exec(), so the result arrives later through searchEnded.
    dialog->open();
    dialog->start();
}

void ControllerSearch::onEnded(const QList<PortDescription> &tried, const QStringList &found,
                               bool cancelled)
{
    // The user may have connected meanwhile; the list then stays as it is.
    if (!controller.isConnected()) {
        ports->offerPorts(tried);
        // Only the first port found is selected: if ttyUSB0 and ttyUSB1 both answered, ttyUSB0 is
        // chosen while the message names both. With nothing found, or no entry of that name, the
        // index is -1 and the selection isn't changed here.
        if (const int index = found.isEmpty() ? -1 : ports->findText(found.first()); index >= 0)
            ports->setCurrentIndex(index);
    }
    // Tested before cancelled, so a search stopped after a port had answered still reports that
    // port. The message goes out even if the user has connected meanwhile.
    if (!found.isEmpty())
        emit ended(QCoreApplication::translate("MainWindow", "The controller answered on %1.")
                       .arg(found.join(QStringLiteral(", "))),
                   MessageMs);
    else if (cancelled)
        emit ended(
            QCoreApplication::translate("MainWindow", "Finding the controller was cancelled."),
            MessageMs);
    else
        emit ended(
            QCoreApplication::translate("MainWindow", "No controller answered on the ports tried."),
            MessageMs);
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "controllerfinder.h"

#include <QProgressDialog>

// Tries the ports for a controller, one at a time, showing which one it is on; Cancel lets go
// of the port at once.
class FindControllerDialog : public QProgressDialog
{
    Q_OBJECT

public:
    explicit FindControllerDialog(const QList<PortDescription> &candidates,
                                  QWidget *parent = nullptr);

    // Starts from the event loop; searchEnded() follows and the dialog closes.
    void start();
    ControllerFinder &finder() { return search; }

signals:
    // The ports that answered, in the order tried; `cancelled` when the user stopped early.
    void searchEnded(const QStringList &found, bool cancelled);

private:
    void showProbing(const QString &port, int index, int count);
    void onFinished(const QStringList &found);

    ControllerFinder search;
    QList<PortDescription> ports;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#include "findcontrollerdialog.h"

FindControllerDialog::FindControllerDialog(const QList<PortDescription> &candidates,
                                           QWidget *parent)
    : QProgressDialog(parent)
    , ports(candidates)
{
    setWindowTitle(tr("Find the controller"));
    setLabelText(tr("Looking for the controller…"));
    setCancelButtonText(tr("Cancel"));
    setWindowModality(Qt::WindowModal);
    // Each port takes seconds: show at once, and stay until the search has ended.
    setMinimumDuration(0);
    setAutoClose(false);
    setAutoReset(false);
    setRange(0, 0);
    connect(&search, &ControllerFinder::probing, this, &FindControllerDialog::showProbing);
    connect(&search, &ControllerFinder::finished, this, &FindControllerDialog::onFinished);
    connect(this, &QProgressDialog::canceled, &search, &ControllerFinder::cancel);
    // Escape rejects the dialog without the canceled signal.
    connect(this, &QDialog::rejected, &search, &ControllerFinder::cancel);
}

void FindControllerDialog::start()
{
    search.start(ports);
}

// A modal progress dialog runs pending events in setValue(): a Cancel may end the search here.
void FindControllerDialog::showProbing(const QString &port, int index, int count)
{
    setLabelText(tr("Trying %1 (%2 of %3)…").arg(port).arg(index).arg(count));
    setRange(0, count);
    setValue(index - 1);
}

void FindControllerDialog::onFinished(const QStringList &found)
{
    emit searchEnded(found, search.wasCancelled());
    close();
}

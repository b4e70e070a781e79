// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "failure.h"
#include "historyentry.h"

#include <QObject>
#include <QString>

class HistoryStore;

// What both programs keep in the history they share: every report read from a controller, and
// what it held before a profile or an entry replaced it. The store is made on first use, so
// that a program that keeps nothing reads or writes nothing. A history that cannot be written
// changes nothing else and is said once, by unavailable().
class HistoryKeeper : public QObject
{
    Q_OBJECT

public:
    explicit HistoryKeeper(QObject *parent = nullptr);

    // Where the entries go; made in the shared folder on first use unless set. The store must
    // outlive the keeper.
    void setStore(HistoryStore *store);
    HistoryStore &store();

    // At once: the failure, if the history cannot be written.
    Failure keep(const QString &port, const Protocol::WireValues &values,
                 HistoryEntry::Origin origin);
    // In the store's own thread, one at a time in the order asked, so that a slow disk never
    // holds up a window.
    void keepInBackground(const QString &port, const Protocol::WireValues &values,
                          HistoryEntry::Origin origin);

signals:
    // The first time the history could not be written, and why.
    void unavailable(const QString &reason);

private:
    HistoryStore *historyStore = nullptr;
};

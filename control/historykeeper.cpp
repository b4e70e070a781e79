// SPDX-License-Identifier: GPL-3.0-or-later
#include "historykeeper.h"

#include "historystore.h"

// Passes history entries on to one HistoryStore, either at once with the result or in the
// background. Both ways go through store(), which makes a default store if none is set, so
// setStore() has to come before the first entry when another store is wanted.
HistoryKeeper::HistoryKeeper(QObject *parent)
    : QObject(parent)
{}

void HistoryKeeper::setStore(HistoryStore *store)
{
    historyStore = store;
    // The store says its first failure once, from whichever thread met it.
    connect(historyStore, &HistoryStore::unavailable, this, &HistoryKeeper::unavailable);
}

HistoryStore &HistoryKeeper::store()
{
    // The keeper is the parent of a store made here, so Qt deletes it together with the keeper.
    if (!historyStore)
        setStore(new HistoryStore(HistoryStore::defaultFolder(), this));
    return *historyStore;
}

Failure HistoryKeeper::keep(const QString &port, const Protocol::WireValues &values,
                            HistoryEntry::Origin origin)
{
    return store().add(port, values, origin);
}

void HistoryKeeper::keepInBackground(const QString &port, const Protocol::WireValues &values,
                                     HistoryEntry::Origin origin)
{
    store().addInBackground(port, values, origin);
}

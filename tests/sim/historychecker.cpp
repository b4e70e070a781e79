// SPDX-License-Identifier: GPL-3.0-or-later
#include "historychecker.h"

#include "historystore.h"
#include "rulestext.h"
#include "simulationrun.h"

namespace {

// Judges each new history entry by what the simulated boards recorded about themselves. quiet()
// reads the history folder afresh, skips ids already judged, and picks the evidence by origin:
// whole, delivered reports for reads, values held at a write for writes to flash. Both lookups go
// through boards 0 and 1, so an entry passes whichever of them the values came from.
bool reportedBySomeBoard(SimulationRun &run, const Protocol::WireValues &values)
{
    for (int index = 0; index < 2; ++index)
        for (const auto &request : run.world().board(index).truth().requests)
            if (request.whole && request.deliveredMs >= 0 && request.values == values)
                return true;
    return false;
}

// heldAtWrites also has the values of writes that failed in flash, so an entry for such a write
// passes.
bool heldAtSomeWrite(SimulationRun &run, const Protocol::WireValues &values)
{
    for (int index = 0; index < 2; ++index)
        if (run.world().board(index).truth().heldAtWrites.contains(values))
            return true;
    return false;
}

} // namespace

void HistoryChecker::quiet(SimulationRun &run)
{
    using Origin = HistoryEntry::Origin;
    const HistoryStore store(run.historyFolder());
    for (const HistoryEntry &entry : store.list().entries) {
        if (checked.contains(entry.id))
            continue;
        // Marked before judging, so a false entry is reported once and not again at every later
        // quiet.
        checked.insert(entry.id);
        const bool read = entry.origin == Origin::ReadBack || entry.origin == Origin::CliRead;
        if (read && !reportedBySomeBoard(run, entry.values))
            run.violated(QStringLiteral("a read entry of the history holds a report a board sent"),
                         QStringLiteral("a report sent"), valuesText(entry.values));
        if (entry.origin == Origin::Written && !heldAtSomeWrite(run, entry.values))
            run.violated(QStringLiteral("a \"written to flash\" entry holds what the board held "
                                        "at the write"),
                         QStringLiteral("values held at a write"), valuesText(entry.values));
    }
}

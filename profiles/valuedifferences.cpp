// SPDX-License-Identifier: GPL-3.0-or-later
#include "valuedifferences.h"

namespace Profiles {

// Walks both value sets by report position and collects each pair that differs, so the changes
// come out in ascending position.
QList<ValueChange> differences(const Protocol::WireValues &from, const Protocol::WireValues &to)
{
    QList<ValueChange> changes;
    for (int position = 0; position < Protocol::ParameterCount; ++position) {
        if (from[position] != to[position])
            changes.append({position, from[position], to[position]});
    }
    return changes;
}

} // namespace Profiles

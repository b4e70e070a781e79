// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "parametertable.h"

#include <QList>

namespace Profiles {

// One parameter whose value differs between two sets of values, in wire units.
struct ValueChange
{
    int position;
    qint32 from;
    qint32 to;
};

// Every parameter whose value differs, in report order; empty when the sets are the same.
QList<ValueChange> differences(const Protocol::WireValues &from, const Protocol::WireValues &to);

} // namespace Profiles

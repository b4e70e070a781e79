// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "parametertable.h"

#include <QList>

namespace Profiles {

struct ValueChange
{
    int position;
    qint32 from;
    qint32 to;
};

// The parameters whose wire values differ, in report order.
QList<ValueChange> differences(const Protocol::WireValues &from, const Protocol::WireValues &to);

} // namespace Profiles

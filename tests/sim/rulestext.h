// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "parametertable.h"
#include "valuedifferences.h"

#include <QList>
#include <QString>

// How the checkers write values in what they report.
QString valuesText(const Protocol::WireValues &values);
// "gyroRollKp: 18000 -> 25000, ..." or "(none)".
QString changesText(const QList<Profiles::ValueChange> &changes);
// Where `held` differs from `flash`.
QList<Profiles::ValueChange> differences(const Protocol::WireValues &flash,
                                         const Protocol::WireValues &held);

// SPDX-License-Identifier: GPL-3.0-or-later
#include "rulestext.h"

#include <QStringList>

using namespace Protocol;

// Turns wire values and their differences into the short texts shown in violations. differences()
// goes through all positions and keeps the unequal ones; changesText() uses each position as an
// index into the parameter table to find the name.
QString valuesText(const WireValues &values)
{
    QStringList words;
    for (const qint32 value : values)
        words.append(QString::number(value));
    return words.join(u' ');
}

QString changesText(const QList<Profiles::ValueChange> &changes)
{
    QStringList words;
    for (const Profiles::ValueChange &change : changes)
        words.append(QStringLiteral("%1: %2 -> %3")
                         .arg(QLatin1StringView(parameterTable()[change.position].wireName))
                         .arg(change.from)
                         .arg(change.to));
    return words.isEmpty() ? QStringLiteral("(none)") : words.join(QStringLiteral(", "));
}

// With 18000 in flash and 25000 held at a position, the change runs from 18000 to 25000; equal
// lists give an empty result.
QList<Profiles::ValueChange> differences(const WireValues &flash, const WireValues &held)
{
    QList<Profiles::ValueChange> changes;
    for (int position = 0; position < ParameterCount; ++position)
        if (flash[position] != held[position])
            changes.append({position, flash[position], held[position]});
    return changes;
}

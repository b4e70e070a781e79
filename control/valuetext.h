// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "parametertable.h"
#include "valuedifferences.h"

#include <QString>

// How the dialogs and the close question write parameters and their values: in box units, as
// the window's boxes show them, with the names screen readers use.
namespace ValueText {

// The parameter's spoken name, translated in the window's context.
QString name(const Protocol::Parameter &parameter);
// The value as its box shows it ("12", "0.29"); a value the box cannot show exactly keeps its
// digits ("12.345").
QString boxText(const Protocol::Parameter &parameter, qint32 wire);
bool inBoxRange(const Protocol::Parameter &parameter, qint32 wire);
// "from 0 to 99"
QString rangeText(const Protocol::Parameter &parameter);
// "Roll P 12 → 15"
QString changeText(const Profiles::ValueChange &change);
// "Roll P 12 → 15, Pitch power 200 → 180"
QString changeList(const QList<Profiles::ValueChange> &changes);
// The text kept whole on its line where it is wrapped.
QString unbroken(const QString &text);
// One change a line, each kept whole on its line where the text is wrapped.
QString changeLines(const QList<Profiles::ValueChange> &changes);

} // namespace ValueText

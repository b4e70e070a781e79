// SPDX-License-Identifier: GPL-3.0-or-later
#include "parameterboxes.h"

#include <QDoubleSpinBox>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>

using namespace Protocol;

// Looks up each parameter's spin box once and files it by report position, then converts between
// box and wire values through the parameter table. The table must name an existing spin box for
// each parameter, since the other methods use the pointers without testing them.
ParameterBoxes::ParameterBoxes(const QWidget &window)
{
    for (const Parameter &parameter : parameterTable())
        byPosition[parameter.reportPosition] =
            window.findChild<QAbstractSpinBox *>(QLatin1StringView(parameter.boxName));
}

void ParameterBoxes::forEach(
    const std::function<void(const Parameter &, QAbstractSpinBox *)> &visit) const
{
    for (const Parameter &parameter : parameterTable())
        visit(parameter, byPosition[parameter.reportPosition]);
}

void ParameterBoxes::show(const WireValues &values, const QList<int> &kept,
                          const QList<int> &only) const
{
    forEach([&](const Parameter &parameter, QAbstractSpinBox *box) {
        const int position = parameter.reportPosition;
        // `kept` wins over `only`. With kept {2} and only {2, 5}, box 5 alone is set; with both
        // empty, all are.
        if (kept.contains(position) || (!only.isEmpty() && !only.contains(position)))
            return;
        const double boxValue = toBoxValue(parameter, values[position]);
        // Without the blocker every changed box would echo its rounded or clamped value
        // straight back to the controller.
        const QSignalBlocker blocker(box);
        if (auto *decimalBox = qobject_cast<QDoubleSpinBox *>(box))
            decimalBox->setValue(boxValue);
        else
            static_cast<QSpinBox *>(box)->setValue(int(boxValue));
    });
}

WireValues ParameterBoxes::values() const
{
    // Starts from zeros, so a position without a parameter would read 0.
    WireValues values{};
    forEach([&values](const Parameter &parameter, const QAbstractSpinBox *box) {
        const double shown = qobject_cast<const QDoubleSpinBox *>(box)
                                 ? static_cast<const QDoubleSpinBox *>(box)->value()
                                 : static_cast<const QSpinBox *>(box)->value();
        values[parameter.reportPosition] = toWireValue(parameter, shown);
    });
    return values;
}

std::pair<int, qint32> ParameterBoxes::toWire(const QAbstractSpinBox *box, double boxValue) const
{
    // The box must be one of those found at construction; for another the search ends past the
    // last position, and the table has no such entry.
    const int position =
        int(std::find(byPosition.begin(), byPosition.end(), box) - byPosition.begin());
    // Indexing by position relies on the table being in report order.
    return {position, toWireValue(parameterTable()[position], boxValue)};
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "flashmarks.h"
#include "parametertable.h"

#include <QList>

#include <functional>
#include <utility>

class QWidget;

// The form's spin box of each parameter, and the one place where a box's value and the wire
// value it stands for meet.
class ParameterBoxes
{
public:
    // Finds each parameter's box among the window's children by its name in the table.
    explicit ParameterBoxes(const QWidget &window);

    const FlashMarks::Boxes &boxes() const { return byPosition; }

    // Sets the boxes from wire values, passing over `kept`; only those in `only` if any. The
    // boxes do not announce it: showing a value must not send it.
    void show(const Protocol::WireValues &values, const QList<int> &kept,
              const QList<int> &only = {}) const;
    // The values of the boxes, in wire units.
    Protocol::WireValues values() const;
    // The report position of the parameter a box shows, and `boxValue` in wire units.
    std::pair<int, qint32> toWire(const QAbstractSpinBox *box, double boxValue) const;

private:
    // Every box beside its parameter, in report order.
    void forEach(
        const std::function<void(const Protocol::Parameter &, QAbstractSpinBox *)> &visit) const;

    FlashMarks::Boxes byPosition{};
};

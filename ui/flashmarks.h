// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "flashstate.h"
#include "parametertable.h"

#include <QString>

#include <array>

class QAbstractSpinBox;

// How the window shows a box whose value is not in flash: bold, with the flash's value named
// above its own tooltip and accessible description.
namespace FlashMarks {

using Boxes = std::array<QAbstractSpinBox *, Protocol::ParameterCount>;

// Marks each box whose value is not in flash and clears the others.
void markBoxes(const Boxes &boxes, const FlashState &flash, const Protocol::WireValues &current);
void markBox(QAbstractSpinBox *box, const Protocol::Parameter &parameter, qint32 flashValue);
// Marks it with `note` above its own tooltip and description.
void markBox(QAbstractSpinBox *box, const QString &note);
// Puts back the box's own font, tooltip and description.
void clearMark(QAbstractSpinBox *box);
bool isMarked(const QAbstractSpinBox *box);
QString markText(const Protocol::Parameter &parameter, qint32 flashValue);

} // namespace FlashMarks

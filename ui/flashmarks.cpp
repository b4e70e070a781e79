// SPDX-License-Identifier: GPL-3.0-or-later
#include "flashmarks.h"

#include "valuetext.h"

#include <QAbstractSpinBox>
#include <QCoreApplication>
#include <QVariant>

using namespace Protocol;

namespace FlashMarks {

namespace {

// Where a marked box keeps what it showed before, to be put back.
constexpr char plainToolTip[] = "flashStatePlainToolTip";
constexpr char plainDescription[] = "flashStatePlainDescription";

QString withNote(const QString &note, const QString &plain)
{
    return plain.isEmpty() ? note : note + u'\n' + plain;
}

} // namespace

void markBoxes(const Boxes &boxes, const FlashState &flash, const WireValues &current)
{
    const auto &flashValues = flash.flashValues();
    for (const Parameter &parameter : parameterTable()) {
        const int position = parameter.reportPosition;
        if (flashValues && !flash.isKnown(position))
            markBox(boxes[position],
                    QCoreApplication::translate("FlashState", "Not known to be in flash"));
        else if (flashValues && (*flashValues)[position] != current[position])
            markBox(boxes[position], parameter, (*flashValues)[position]);
        else
            clearMark(boxes[position]);
    }
}

QString markText(const Parameter &parameter, qint32 flashValue)
{
    return QCoreApplication::translate("FlashState", "Not written to flash yet; flash holds %1")
        .arg(ValueText::boxText(parameter, flashValue));
}

void markBox(QAbstractSpinBox *box, const Parameter &parameter, qint32 flashValue)
{
    markBox(box, markText(parameter, flashValue));
}

void markBox(QAbstractSpinBox *box, const QString &note)
{
    if (!isMarked(box)) {
        box->setProperty(plainToolTip, box->toolTip());
        box->setProperty(plainDescription, box->accessibleDescription());
    }
    // Only the weight is set, so the box keeps following the window's font and colours, which
    // keeps it readable on light and dark themes alike.
    QFont bold;
    bold.setBold(true);
    box->setFont(bold);
    // The note comes first; what the box is for stays below it.
    box->setToolTip(withNote(note, box->property(plainToolTip).toString()));
    box->setAccessibleDescription(withNote(note, box->property(plainDescription).toString()));
}

void clearMark(QAbstractSpinBox *box)
{
    if (!isMarked(box))
        return;
    box->setFont(QFont());
    box->setToolTip(box->property(plainToolTip).toString());
    box->setAccessibleDescription(box->property(plainDescription).toString());
    box->setProperty(plainToolTip, QVariant());
    box->setProperty(plainDescription, QVariant());
}

bool isMarked(const QAbstractSpinBox *box)
{
    return box->property(plainDescription).isValid();
}

} // namespace FlashMarks

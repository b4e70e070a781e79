// SPDX-License-Identifier: GPL-3.0-or-later
#include "flashstate.h"

#include "valuetext.h"

#include <QAbstractSpinBox>
#include <QVariant>

using namespace Protocol;

namespace {

// Where a marked box keeps what it showed before, to be put back.
constexpr char plainToolTip[] = "flashStatePlainToolTip";
constexpr char plainDescription[] = "flashStatePlainDescription";

QString withNote(const QString &note, const QString &plain)
{
    return plain.isEmpty() ? note : note + u'\n' + plain;
}

} // namespace

// Without this reset, readBack() would ignore the new connection's first report and go on
// comparing with the last connection's flash.
void FlashState::startConnection()
{
    flash.reset();
    writtenSinceConnect = false;
}

void FlashState::readBack(const WireValues &values)
{
    // Only the first report of a connection counts as the flash's content. Later ones can carry
    // values sent since then, and taking those would hide the changes from notInFlash().
    if (!flash && !writtenSinceConnect)
        flash = values;
}

void FlashState::written(const WireValues &values)
{
    flash = values;
    writtenSinceConnect = true;
}

QList<Profiles::ValueChange> FlashState::notInFlash(const WireValues &current) const
{
    if (!flash)
        return {};
    return Profiles::differences(*flash, current);
}

// Empty both when nothing differs and when the flash's content is unknown, as notInFlash() returns
// an empty list for either.
QString FlashState::closeQuestionText(const WireValues &current) const
{
    const auto changes = notInFlash(current);
    if (changes.isEmpty())
        return {};
    return tr("Not written to flash:\n%1").arg(ValueText::changeLines(changes));
}

void FlashState::markBoxes(const Boxes &boxes, const WireValues &current) const
{
    for (const Parameter &parameter : parameterTable()) {
        const int position = parameter.reportPosition;
        if (flash && (*flash)[position] != current[position])
            markBox(boxes[position], parameter, (*flash)[position]);
        else
            clearMark(boxes[position]);
    }
}

QString FlashState::markText(const Parameter &parameter, qint32 flashValue)
{
    return tr("Not written to flash yet; flash holds %1")
        .arg(ValueText::boxText(parameter, flashValue));
}

void FlashState::markBox(QAbstractSpinBox *box, const Parameter &parameter, qint32 flashValue)
{
    // Saved only on the first mark. A second call finds the note already in the tooltip, and
    // saving that would make clearMark() put the note back as the box's own text.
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
    const QString note = markText(parameter, flashValue);
    box->setToolTip(withNote(note, box->property(plainToolTip).toString()));
    box->setAccessibleDescription(withNote(note, box->property(plainDescription).toString()));
}

void FlashState::clearMark(QAbstractSpinBox *box)
{
    if (!isMarked(box))
        return;
    // A default QFont sets no attribute of its own, so the box inherits its font again.
    box->setFont(QFont());
    box->setToolTip(box->property(plainToolTip).toString());
    box->setAccessibleDescription(box->property(plainDescription).toString());
    // An invalid QVariant removes the property, which makes isMarked() false and lets the next
    // mark save afresh.
    box->setProperty(plainToolTip, QVariant());
    box->setProperty(plainDescription, QVariant());
}

// A stored empty description is still a valid QVariant, so a box that had none counts as marked
// too.
bool FlashState::isMarked(const QAbstractSpinBox *box)
{
    return box->property(plainDescription).isValid();
}

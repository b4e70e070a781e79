// SPDX-License-Identifier: GPL-3.0-or-later
#include "flashstate.h"

#include "valuetext.h"

using namespace Protocol;

void FlashState::startConnection()
{
    flash.reset();
    writtenSinceConnect = false;
}

void FlashState::readBack(const WireValues &values)
{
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

QString FlashState::closeQuestionText(const WireValues &current) const
{
    const auto changes = notInFlash(current);
    if (changes.isEmpty())
        return {};
    return tr("Not written to flash:\n%1").arg(ValueText::changeLines(changes));
}

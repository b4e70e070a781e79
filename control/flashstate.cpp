// SPDX-License-Identifier: GPL-3.0-or-later
#include "flashstate.h"

#include "valuetext.h"

using namespace Protocol;

// Tracks flash as one full set of values plus a list of positions whose stored value cannot be
// relied on. A report, a restore or a write fills both, and the later questions read them
// together. While there is no set, no position counts as known and no difference is listed.
void FlashState::startConnection()
{
    flash.reset();
    unknown.clear();
    writtenSinceConnect = false;
}

void FlashState::readBack(const WireValues &values, const QList<int> &sentBefore)
{
    // Later reports may show values that were sent but never written, so they must not replace
    // what is taken as flash.
    if (!flash && !writtenSinceConnect) {
        flash = values;
        unknown = sentBefore;
    }
}

void FlashState::written(const WireValues &values, const QList<int> &notKnown)
{
    flash = values;
    unknown = notKnown;
    writtenSinceConnect = true;
}

void FlashState::maybeWritten(const WireValues &values)
{
    if (!flash)
        return;
    // Flash has either its old value or the written one, so only differing positions become
    // unknown: 20 against 30 does, 20 against 20 stays known.
    for (int position = 0; position < ParameterCount; ++position)
        if ((*flash)[position] != values[position] && !unknown.contains(position))
            unknown.append(position);
}

void FlashState::restore(const DeviceRecord::KnownValues &known, const WireValues &fill)
{
    // The fill gives every position a value to show; those without a known one are also marked
    // unknown.
    flash = fill;
    unknown.clear();
    for (int position = 0; position < ParameterCount; ++position) {
        if (known[position])
            (*flash)[position] = *known[position];
        else
            unknown.append(position);
    }
}

std::optional<DeviceRecord::KnownValues> FlashState::knownValues() const
{
    if (!flash)
        return std::nullopt;
    DeviceRecord::KnownValues known;
    for (int position = 0; position < ParameterCount; ++position)
        if (isKnown(position))
            known[position] = (*flash)[position];
    return known;
}

bool FlashState::isKnown(int position) const
{
    return flash && !unknown.contains(position);
}

QList<Profiles::ValueChange> FlashState::notInFlash(const WireValues &current) const
{
    if (!flash)
        return {};
    QList<Profiles::ValueChange> changes;
    // An unknown position is listed even when both values are equal, because its stored value
    // proves nothing about flash.
    for (int position = 0; position < ParameterCount; ++position)
        if (!isKnown(position) || (*flash)[position] != current[position])
            changes.append({position, (*flash)[position], current[position]});
    return changes;
}

QString FlashState::closeQuestionText(const WireValues &current) const
{
    const auto changes = notInFlash(current);
    if (changes.isEmpty())
        return {};
    QStringList lines;
    for (const Profiles::ValueChange &change : changes) {
        const Parameter &parameter = parameterTable()[change.position];
        lines.append(isKnown(change.position)
                         ? ValueText::changeLines({change})
                         : ValueText::unbroken(tr("%1 %2, not known to be in flash")
                                                   .arg(ValueText::name(parameter),
                                                        ValueText::boxText(parameter, change.to))));
    }
    return tr("Not written to flash:\n%1").arg(lines.join(u'\n'));
}

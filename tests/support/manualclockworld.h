// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "manualclock.h"
#include "sessionenvironment.h"

// The machine's serial lines and device names, with a clock the test moves.
class ManualClockWorld : public SessionEnvironment
{
public:
    ManualClock &clock() override { return manualClock; }
    ByteLink *createLink(const QString &portName, QObject *parent) override;
    QString deviceIdentity(const QString &portName) const override;

private:
    ManualClock manualClock;
};

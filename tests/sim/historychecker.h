// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "checker.h"

#include <QSet>

// History: every entry in the shared history is true to its origin. A read entry (the
// window's read-back, gimbal-cli's read) holds a whole report some board sent; a "written to
// flash" entry holds what the board held when it got the write.
class HistoryChecker : public Checker
{
public:
    QString family() const override { return QStringLiteral("history"); }
    void quiet(SimulationRun &run) override;

private:
    QSet<QString> checked;
};

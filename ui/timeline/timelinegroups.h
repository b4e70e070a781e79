// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

// The parameters grouped as the window groups its boxes, for the timeline's plots.
namespace TimelineGroups {

struct Group
{
    QString title;
    // Report positions, in the order the plots show them.
    QList<int> positions;
};

// Titles translated now.
QList<Group> groups();

} // namespace TimelineGroups

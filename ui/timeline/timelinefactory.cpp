// SPDX-License-Identifier: GPL-3.0-or-later
#include "timelinefactory.h"

#include "timelinedialog.h"

// Makes a new TimelineDialog for each call, owned by any parent given.
TimelineView *TimelineFactory::createTimeline(const TimelineRequest &request, QWidget *parent)
{
    return new TimelineDialog(request, parent);
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "timelineplugin.h"

#include <QObject>

// The timeline library's one entry point.
class TimelineFactory : public QObject, public TimelinePlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TimelinePlugin_iid)
    Q_INTERFACES(TimelinePlugin)

public:
    TimelineView *createTimeline(const TimelineRequest &request, QWidget *parent) override;
};

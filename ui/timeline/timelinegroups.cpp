// SPDX-License-Identifier: GPL-3.0-or-later
#include "timelinegroups.h"

#include "parametertable.h"

#include <QCoreApplication>

namespace TimelineGroups {

namespace {

// Turns a fixed table of titles and wire names into groups of report positions. Each call of
// groups() walks the table, translates the titles and looks up each name's position, keeping the
// order written here.
struct GroupNames
{
    const char *title;
    QList<const char *> wireNames;
};

const QList<GroupNames> &groupNames()
{
    // Built once, with the titles only marked for translation; groups() translates them, so a
    // later change of language still takes effect.
    static const QList<GroupNames> names{
        {QT_TRANSLATE_NOOP("TimelineDialog", "Roll"), {"gyroRollKp", "gyroRollKi", "gyroRollKd"}},
        {QT_TRANSLATE_NOOP("TimelineDialog", "Pitch"),
         {"gyroPitchKp", "gyroPitchKi", "gyroPitchKd"}},
        {QT_TRANSLATE_NOOP("TimelineDialog", "Power"), {"maxPWMmotorRoll", "maxPWMmotorPitch"}},
        {QT_TRANSLATE_NOOP("TimelineDialog", "RC ranges"),
         {"minRCRoll", "maxRCRoll", "minRCPitch", "maxRCPitch"}},
        {QT_TRANSLATE_NOOP("TimelineDialog", "Custom angles"),
         {"angleOffsetRoll", "angleOffsetPitch"}},
        {QT_TRANSLATE_NOOP("TimelineDialog", "Gyroscope weight"), {"accTimeConstant"}},
    };
    return names;
}

} // namespace

QList<Group> groups()
{
    QList<Group> all;
    for (const GroupNames &names : groupNames()) {
        Group group{QCoreApplication::translate("TimelineDialog", names.title), {}};
        // Each wire name must be in the parameter table, as the lookup's result is used at once.
        for (const char *wireName : names.wireNames)
            group.positions.append(Protocol::findParameter(wireName)->reportPosition);
        all.append(group);
    }
    return all;
}

} // namespace TimelineGroups

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "conversation.h"
#include "parametertable.h"
#include "result.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QString>

// A saved set of every parameter, in wire units so nothing is lost, as a JSON document.
struct Profile
{
    Q_DECLARE_TR_FUNCTIONS(Profile)

public:
    static constexpr int Version = 1;
    static QString formatName() { return QStringLiteral("gimbal-config-profile"); }
    // The "source" of a profile that save or a backup read from a controller: its values are
    // put back as they are, even outside the window's ranges.
    static QString controllerSource() { return QStringLiteral("controller"); }

    Protocol::WireValues wireValues{};
    QDateTime saved;
    bool readFromController = false;

    // ProfileInvalid, saying what is wrong, unless `json` is a whole profile.
    static Result<Profile> fromJson(const QByteArray &json);
    // What a controller reported, saved now. A backup never invents a value: a report with a
    // part that is not a whole number in wire units gives NotWhole, naming the parts.
    static Result<Profile> fromReport(const Protocol::Reply &report);
    // Values read from a controller, saved now.
    static Profile fromController(const Protocol::WireValues &values);
    QByteArray toJson() const;

    // Parameters whose values lie outside the window's ranges.
    QList<const Protocol::Parameter *> outOfWindowRange() const;
};

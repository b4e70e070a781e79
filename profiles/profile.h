// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "parametertable.h"

#include <QDateTime>
#include <QString>

#include <optional>

// A saved set of the fifteen parameters, in wire units so nothing is lost, as a JSON document.
struct Profile
{
    static constexpr int Version = 1;
    static QString formatName() { return QStringLiteral("gimbal-config-profile"); }
    // The "source" of a profile that save or a backup read from a controller: its values are
    // put back as they are, even outside the window's ranges.
    static QString controllerSource() { return QStringLiteral("controller"); }

    Protocol::WireValues wireValues{};
    QDateTime saved;
    bool readFromController = false;

    static std::optional<Profile> fromJson(const QByteArray &json, QString *error);
    QByteArray toJson() const;

    // Parameters whose values lie outside the window's ranges.
    QList<const Protocol::Parameter *> outOfWindowRange() const;
};

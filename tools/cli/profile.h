#pragma once

#include "parametertable.h"

#include <QDateTime>
#include <QString>

#include <optional>

// A saved set of the fifteen parameters, in wire units so nothing is lost, as a JSON file.
struct Profile
{
    static constexpr int Version = 1;
    static QString formatName() { return QStringLiteral("gimbal-config-profile"); }

    Protocol::WireValues wireValues{};
    QDateTime saved;

    // Written atomically: either the whole new file or the old one stays.
    bool save(const QString &fileName, QString *error) const;
    static std::optional<Profile> load(const QString &fileName, QString *error);
    static std::optional<Profile> fromJson(const QByteArray &json, QString *error);
    QByteArray toJson() const;
};

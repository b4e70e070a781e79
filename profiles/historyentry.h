// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "parametertable.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// What a controller held at one moment on one port, as the history keeps it.
struct HistoryEntry
{
    enum class Origin
    {
        ReadBack,    // the window read the parameters back
        BeforeApply, // the window kept them before applying a file or an older entry
        BeforeLoad,  // gimbal-cli kept them before loading a profile
        CliRead      // gimbal-cli read them
    };

    QDateTime time; // UTC
    QString port;
    Protocol::WireValues values{};
    Origin origin = Origin::ReadBack;
    // The file it was read from or written to; empty until it has one.
    QString fileName;

    static QString formatName() { return QStringLiteral("gimbal-config-history-entry"); }
    static constexpr int Version = 1;
    // Larger files are no entries; one holds a few hundred bytes.
    static constexpr qint64 MaxFileBytes = 64 * 1024;

    QByteArray toJson() const;
    static std::optional<HistoryEntry> fromJson(const QByteArray &json, QString *error);

    // The key in the file ("read-back", ...) and the words a user reads.
    static QString originKey(Origin origin);
    static std::optional<Origin> originFromKey(const QString &key);
    static QString originText(Origin origin);
};

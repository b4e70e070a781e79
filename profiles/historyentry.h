// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "parametertable.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QString>

#include <optional>

// What a controller held at one moment on one port, as the history keeps it.
struct HistoryEntry
{
    Q_DECLARE_TR_FUNCTIONS(HistoryEntry)

public:
    enum class Origin
    {
        ReadBack,    // the window read the parameters back
        BeforeApply, // the window kept them before applying a file or an older entry
        BeforeLoad,  // gimbal-cli kept them before loading a profile
        CliRead,     // gimbal-cli read them
        Written      // the window or gimbal-cli wrote them to flash
    };

    QDateTime time; // UTC
    // The device's one name (portShortIdentity): ttyUSB0, pts/3, COM3.
    QString port;
    Protocol::WireValues values{};
    Origin origin = Origin::ReadBack;
    // The file it was read from or written to, and its name without ".json", which is how a
    // user names the entry: its time and a short part of its own, 20261216T203442123Z-01k3f9.
    // Both empty until it has a file.
    QString fileName;
    QString id;
    // What the user wrote beside it ("smooth", "buzzes at D 12"): one line of plain text of at
    // most MaxNoteLength characters; empty for none.
    QString note;

    static QString formatName() { return QStringLiteral("gimbal-config-history-entry"); }
    // 2: the port is the device's one name, however it was given. 3: an entry may carry a
    // note. Files of versions 1 and 2 are read.
    static constexpr int Version = 3;
    // In characters (code points): a note is a remark, not a log.
    static constexpr int MaxNoteLength = 200;
    // Clocks disagree a little; an entry dated further ahead than this is dated in the future.
    static constexpr qint64 FutureMarginSeconds = 24 * 60 * 60;
    // Larger files are no entries; one holds a few hundred bytes.
    static constexpr qint64 MaxFileBytes = 64 * 1024;

    QByteArray toJson() const;
    static std::optional<HistoryEntry> fromJson(const QByteArray &json, QString *error);

    // The key in the file ("read-back", ...) and the words a user reads.
    static QString originKey(Origin origin);
    static std::optional<Origin> originFromKey(const QString &key);
    static QString originText(Origin origin);

    // Why `note` cannot be an entry's note (too long, a line break, a tab or another control or
    // format character), in words; empty when it can.
    static QString noteProblem(const QString &note);

    // Whether the entry's time lies more than a day after `now`: it is listed, but it is not
    // the newest, and it is not pruned.
    bool isDatedInFuture(const QDateTime &now) const;
    // Why nothing of the entry may be sent (a value outside its parameter's range, a port that
    // is no serial port), as a bad profile is refused; empty when it may.
    QString unusableReason() const;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "parametertable.h"
#include "result.h"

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
    // note. Files of versions 1 and 2 are read. A note given to an older entry makes its file
    // version 3 and leaves its port as it was written: every version's port is read as the
    // device's one name (deviceName), so the entry stays with its board.
    static constexpr int Version = 3;
    static constexpr int FirstVersionWithNotes = 3;
    // A note is a remark, not a log. Counted in code points, as noteLength() does: the emoji of
    // a woman mechanic (woman, joiner, wrench) is three, a flag two. Not in user-perceived
    // characters, whose boundaries change with Unicode's versions: a note one program keeps must
    // not be refused by the next.
    static constexpr int MaxNoteLength = 200;
    // Clocks disagree a little; an entry dated further ahead than this is dated in the future.
    static constexpr qint64 FutureMarginSeconds = 24 * 60 * 60;
    // Larger files are no entries; one holds a few hundred bytes.
    static constexpr qint64 MaxFileBytes = 64 * 1024;

    QByteArray toJson() const;
    // EntryUnreadable, saying why, unless `json` is an entry of this version or an older one.
    static Result<HistoryEntry> fromJson(const QByteArray &json);
    // The entry file `json` with `note` in place of its own (empty: none) and every other key as
    // it was written; an older version becomes FirstVersionWithNotes. `json` is an entry
    // fromJson() reads.
    static QByteArray withNote(const QByteArray &json, const QString &note);

    // The board an entry's port names, as every version is read: the device's one name
    // (portShortIdentity), so that a port written as /dev/pts/3, a link or pts/3 is one board.
    static QString deviceName(const QString &writtenPort);

    // The key in the file ("read-back", ...) and the words a user reads.
    static QString originKey(Origin origin);
    static std::optional<Origin> originFromKey(const QString &key);
    static QString originText(Origin origin);

    // A note's length as MaxNoteLength counts it: in code points, a half surrogate as one.
    static qsizetype noteLength(QStringView note);
    // Why `note` cannot be an entry's note, in words; empty when it can. Refused are only the
    // characters that break the line or change how the rest reads:
    //  - control characters, U+0000 to U+001F and U+007F to U+009F (tabs, line breaks, escapes);
    //  - the line and paragraph separators U+2028 and U+2029;
    //  - the direction embeddings, overrides and isolates U+202A to U+202E and U+2066 to U+2069,
    //    which reorder what follows them;
    //  - the deprecated format characters U+206A to U+206F (they swap shapes and digits) and the
    //    interlinear annotation characters U+FFF9 to U+FFFB (they hide text);
    //  - half a surrogate pair;
    //  - more than MaxNoteLength code points.
    // Every other format character is text a language or an emoji needs and is kept: the joiners
    // U+200C (Persian) and U+200D (emoji sequences), the direction marks U+200E, U+200F and U+061C,
    // the zero-width space U+200B (Thai), the word joiner, the soft hyphen and the tags of flags.
    static QString noteProblem(const QString &note);

    // Whether the entry's time lies more than a day after `now`: it is listed, but it is not
    // the newest, and it is not pruned.
    bool isDatedInFuture(const QDateTime &now) const;
    // Why nothing of the entry may be sent (a value outside its parameter's range, a port that
    // is no serial port), as a bad profile is refused; empty when it may.
    QString unusableReason() const;
};

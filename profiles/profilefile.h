// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Careful file handling for profiles and backups: a user's settings are written completely or
// not at all, a backup never replaces anything, and only regular files are read or written.
namespace ProfileFile {

inline constexpr qint64 MaxProfileBytes = 1024 * 1024;

enum class Failure
{
    None,
    // The target is no regular file (a device, FIFO, socket or directory), or is too large.
    Refused,
    // The system failed: full disk, no permission, I/O error.
    SystemError
};

struct Result
{
    Failure failure = Failure::None;
    QString error;
    // Where a backup ended up.
    QString fileName;

    explicit operator bool() const { return failure == Failure::None; }
};

// Replaces `fileName` (a regular file, a symlink to one, or a new name) with `contents`, synced
// to disk; on any failure the old file stays exactly as it was.
Result writeReplacing(const QString &fileName, const QByteArray &contents);

// Creates a new file `baseName + suffix`, trying "-2", "-3"... before the suffix while the name
// is taken, and syncs it to disk. Never touches an existing file.
Result createNew(const QString &baseName, const QString &suffix, const QByteArray &contents);

// Reads a regular file of at most MaxProfileBytes, or standard input for "-".
Result readBounded(const QString &fileName, QByteArray *contents);

} // namespace ProfileFile

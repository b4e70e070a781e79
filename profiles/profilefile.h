// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "failure.h"
#include "result.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>

// Careful file handling for profiles and backups: a user's settings are written completely or
// not at all, a backup never replaces anything, and only regular files are read or written.
namespace ProfileFile {

inline constexpr qint64 MaxProfileBytes = 1024 * 1024;

// Asked before a finished file is put in place; true leaves everything as it was.
using Cancelled = std::function<bool()>;

// Each function gives no Failure when done, or FileRefused (the target is no regular file: a
// device, FIFO, socket or directory; or it is too large), FileNotPermitted (the target is
// read-only or belongs to another user: it is not replaced), FileSystemError (a full disk, no
// permission, an I/O error) or Cancelled (stopped by the caller; nothing was put in place).

// Replaces `fileName` (a regular file of this user that they may write, a symlink to one, or a
// new name) with `contents`, synced to disk; on any failure the old file stays exactly as it
// was.
Failure writeReplacing(const QString &fileName, const QByteArray &contents,
                       const Cancelled &cancelled = {});

// Creates a new backup of `profileName` made at `time`, `<profileName>.before-<UTC time>.json`,
// with "-2", "-3"... after the time while the name is taken, synced to disk. Never touches an
// existing file. Where the file system's name limit calls for it, the profile's part of the
// name is shortened; the time and the number stay. `backupName` gets the name it made.
Failure createBackup(const QString &profileName, const QDateTime &time, const QByteArray &contents,
                     const Cancelled &cancelled = {}, QString *backupName = nullptr);

// Creates `fileName` with `contents`, complete and synced, or not at all: the contents are
// written beside it first and then put in place only if the name is still free, so a name
// another program takes meanwhile is never replaced. NameTaken when the name is taken.
Failure createComplete(const QString &fileName, const QByteArray &contents);

// Reads a regular file of at most MaxProfileBytes, or standard input for "-"; a failure as
// above.
Result<QByteArray> readBounded(const QString &fileName);

} // namespace ProfileFile

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "profilefile.h"

#include <QFile>

// What ProfileFile needs of the file system, one file per platform.
namespace ProfileFile::Platform {

// Replaces `fileName` through a temporary file beside it.
Failure replace(const QString &fileName, const QByteArray &contents, const Cancelled &cancelled);

// Creates `fileName` only if it does not exist; NameTaken when it does.
Failure createExclusive(const QString &fileName, const QByteArray &contents,
                        const Cancelled &cancelled);

// Writes a temporary file beside `fileName` and moves it to that name unless it is taken;
// NameTaken when it is.
Failure createComplete(const QString &fileName, const QByteArray &contents);

// Opens a regular file for reading, refusing anything else without blocking on it.
Failure openRegular(const QString &fileName, QFile *file);

// The longest file name (without its folder) the file system takes in `folder`, and the length
// of `fileName` counted the same way.
qsizetype maxFileNameLength(const QString &folder);
qsizetype fileNameLength(const QString &fileName);

} // namespace ProfileFile::Platform

namespace ProfileFile {

// `path` with the end of its file name cut, whole characters at a time, until the file name
// followed by `tail` fits the file system's limit; `path` as it is when it fits already.
QString fittedPath(const QString &path, const QString &tail);

Failure cancelledFailure(const QString &fileName);

// Shared by both platform halves.
Failure refused(const QString &error);
Failure nameTaken(const QString &fileName);
bool wasCancelled(const Cancelled &cancelled);

} // namespace ProfileFile

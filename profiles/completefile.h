// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// Writes a file completely or not at all: a temporary file beside it, flushed and synced, then
// renamed into place. Returns an empty string on success, otherwise why it failed.
namespace CompleteFile {

QString write(const QString &fileName, const QByteArray &contents);

} // namespace CompleteFile

// SPDX-License-Identifier: GPL-3.0-or-later
#include "pluginfolder.h"

#include <QCoreApplication>
#include <QDir>

// Builds the path from the executable's own folder; existence is not checked.
QString pluginFolder()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("plugins"));
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "portidentity.h"

#include <QFileInfo>

QString portIdentity(const QString &portName)
{
    const QString location =
        portName.startsWith(u'/') ? portName : QStringLiteral("/dev/") + portName;
    const QString canonical = QFileInfo(location).canonicalFilePath();
    return canonical.isEmpty() ? location : canonical;
}

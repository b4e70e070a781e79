// SPDX-License-Identifier: GPL-3.0-or-later
#include "portidentity.h"

QString portIdentity(const QString &portName)
{
    QString location = portName.toUpper();
    return location.remove(QStringLiteral("\\\\.\\"));
}

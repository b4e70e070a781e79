// SPDX-License-Identifier: GPL-3.0-or-later
// The temporary folder lies in the user's own profile, which other users cannot enter.
#include "runtimefolder.h"

#include <QCoreApplication>
#include <QDir>

namespace RuntimeFolder {

Choice choose()
{
    const QString temporary = QDir::tempPath();
    if (QDir(temporary).exists())
        return {temporary, {}};
    return {{},
            QCoreApplication::translate("RuntimeFolder", "the temporary folder %1 does not exist")
                .arg(QDir::toNativeSeparators(temporary))};
}

} // namespace RuntimeFolder

// SPDX-License-Identifier: GPL-3.0-or-later
#include "completefile.h"

#include <QSaveFile>

namespace CompleteFile {

QString write(const QString &fileName, const QByteArray &contents)
{
    // QSaveFile writes beside the target, syncs it to disk on commit and renames it over.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(contents) != contents.size() || !file.flush()) {
        const QString error = file.errorString();
        file.cancelWriting();
        file.commit();
        return error;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

} // namespace CompleteFile

// SPDX-License-Identifier: GPL-3.0-or-later
#include "testdata.h"

#include <QFile>

namespace TestData {

QByteArray fileContents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace TestData

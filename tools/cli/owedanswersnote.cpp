// SPDX-License-Identifier: GPL-3.0-or-later
#include "owedanswersnote.h"

#include "portidentity.h"
#include "runtimefolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Only letters and digits reach the file name.
QString fileNamePart(const QString &text)
{
    QString part;
    for (const QChar c : text)
        part.append(c.isLetterOrNumber() ? c : QChar(u'_'));
    return part;
}

// Without a folder of the user's own there is no note: one in a shared folder could be planted
// or replaced by anybody.
QString notePath(const QString &portName)
{
    const QString folder = RuntimeFolder::path();
    if (folder.isEmpty())
        return {};
    return QDir(folder).filePath(
        QStringLiteral("gimbal-cli-owed-%1").arg(fileNamePart(portIdentity(portName))));
}

} // namespace

OwedAnswersNote::OwedAnswersNote(const QString &portName)
    : path(notePath(portName))
{}

bool OwedAnswersNote::isLeft() const
{
    return QFileInfo::exists(path);
}

void OwedAnswersNote::leave()
{
    if (path.isEmpty())
        return;
    // Created afresh, never followed through a link someone else placed there.
    QFile note(path);
    if (note.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        note.close();
}

void OwedAnswersNote::remove()
{
    if (!path.isEmpty())
        QFile::remove(path);
}

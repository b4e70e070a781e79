// SPDX-License-Identifier: GPL-3.0-or-later
#include "owedanswersnote.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString noteDirectory()
{
    // QStandardPaths invents and announces a directory when the session has none.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return QDir::tempPath();
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

// Only letters and digits reach the file name.
QString fileNamePart(const QString &text)
{
    QString part;
    for (const QChar c : text)
        part.append(c.isLetterOrNumber() ? c : QChar(u'_'));
    return part;
}

// The same device reached by another name (ttyUSB0, /dev/ttyUSB0, a by-id link) shares a note.
QString deviceKey(const QString &portName)
{
#ifdef Q_OS_WIN
    QString location = portName.toUpper();
    location.remove(QStringLiteral("\\\\.\\"));
#else
    QString location = portName.startsWith(u'/') ? portName : QStringLiteral("/dev/") + portName;
    const QString canonical = QFileInfo(location).canonicalFilePath();
    if (!canonical.isEmpty())
        location = canonical;
#endif
    return fileNamePart(location);
}

QString userKey()
{
    const QString user = qEnvironmentVariable("USER", qEnvironmentVariable("USERNAME"));
    return user.isEmpty() ? QStringLiteral("user") : fileNamePart(user);
}

} // namespace

OwedAnswersNote::OwedAnswersNote(const QString &portName)
    : path(QDir(noteDirectory())
               .filePath(
                   QStringLiteral("gimbal-cli-%1-owed-%2").arg(userKey(), deviceKey(portName))))
{}

bool OwedAnswersNote::isLeft() const
{
    return QFileInfo::exists(path);
}

void OwedAnswersNote::leave()
{
    // Created afresh, never followed through a link someone else placed there.
    QFile note(path);
    if (note.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        note.close();
}

void OwedAnswersNote::remove()
{
    QFile::remove(path);
}

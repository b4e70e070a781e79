// SPDX-License-Identifier: GPL-3.0-or-later
#include "instanceguard.h"

#include "runtimefolder.h"

#include <QDir>
#include <QRegularExpression>

namespace {

// Environment text ends up in a file name: keep it to a harmless alphabet.
QString fileNameSafe(QString text)
{
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_.-]"));
    return text.replace(unsafe, QStringLiteral("_"));
}

} // namespace

InstanceGuard::InstanceGuard(const QString &id, const QString &directory)
    : path(directory.isEmpty() ? QString() : QDir(directory).filePath(lockFileName(id)))
{}

QString InstanceGuard::lockFileName(const QString &id)
{
    QString name = fileNameSafe(id) + QLatin1Char('-') + fileNameSafe(userIdentity());
    const QString session = loginSession();
    if (!session.isEmpty())
        name += QLatin1Char('-') + fileNameSafe(session);
    return name + QStringLiteral(".lock");
}

QString InstanceGuard::defaultDirectory()
{
    return RuntimeFolder::path();
}

InstanceGuard::Outcome InstanceGuard::acquire()
{
    if (decided)
        return outcome;
    decided = true;
    outcome = path.isEmpty() ? Outcome::Unavailable : lockFile();
    return outcome;
}

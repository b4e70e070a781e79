// SPDX-License-Identifier: GPL-3.0-or-later
#include "instanceguard.h"

#include "runtimefolder.h"

#include <QDir>

namespace {

// Environment text ends up in a file name: keep it to a harmless alphabet.
QString fileNameSafe(const QString &text)
{
    QString safe;
    safe.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t code = text.at(i).unicode();
        const bool kept = (code >= u'A' && code <= u'Z') || (code >= u'a' && code <= u'z') ||
                          (code >= u'0' && code <= u'9') || code == u'_' || code == u'.' ||
                          code == u'-';
        safe += kept ? QChar(code) : QChar(u'_');
        // A character beyond the basic plane is one character, as it was always counted.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
    }
    return safe;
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

// SPDX-License-Identifier: GPL-3.0-or-later
#include "profileuse.h"

#include "profilefile.h"

#include <QCoreApplication>
#include <QDir>

namespace ProfileUse {

namespace {

QString write(const QString &fileName, const Profile &profile)
{
    return ProfileFile::writeReplacing(fileName, profile.toJson()).error;
}

} // namespace

std::optional<Profile> read(const QString &fileName, QString *error)
{
    QByteArray contents;
    const ProfileFile::Result read = ProfileFile::readBounded(fileName, &contents);
    if (!read) {
        *error = read.error;
        return std::nullopt;
    }
    return Profile::fromJson(contents, error);
}

QString saveReport(const QString &fileName, const Protocol::Reply &report)
{
    QString error;
    const auto profile = Profile::fromReport(report, &error);
    return profile ? write(fileName, *profile) : error;
}

QString saveValues(const QString &fileName, const Protocol::WireValues &values,
                   const QDateTime &saved)
{
    Profile profile = Profile::fromController(values);
    if (saved.isValid())
        profile.saved = saved;
    return write(fileName, profile);
}

QString notSavedText(const QString &fileName, const QString &reason)
{
    return QCoreApplication::translate("MainWindow",
                                       "The settings were not saved to %1: %2. A file already "
                                       "there is unchanged.")
        .arg(QDir::toNativeSeparators(fileName), reason);
}

} // namespace ProfileUse

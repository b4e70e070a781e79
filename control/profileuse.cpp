// SPDX-License-Identifier: GPL-3.0-or-later
#include "profileuse.h"

#include "profilefile.h"

#include <QCoreApplication>
#include <QDir>

namespace ProfileUse {

namespace {

Failure write(const QString &fileName, const Profile &profile,
              const ProfileFile::Cancelled &cancelled = {})
{
    return ProfileFile::writeReplacing(fileName, profile.toJson(), cancelled);
}

} // namespace

std::optional<Profile> read(const QString &fileName, Failure *failure)
{
    QByteArray contents;
    if (const Failure unread = ProfileFile::readBounded(fileName, &contents)) {
        *failure = {Failure::Kind::ProfileUnreadable, unread.detail};
        return std::nullopt;
    }
    QString error;
    std::optional<Profile> profile = Profile::fromJson(contents, &error);
    if (!profile)
        *failure = {Failure::Kind::ProfileInvalid, error};
    return profile;
}

Failure saveReport(const QString &fileName, const Protocol::Reply &report,
                   const ProfileFile::Cancelled &cancelled)
{
    QString error;
    const auto profile = Profile::fromReport(report, &error);
    return profile ? write(fileName, *profile, cancelled) : Failure(Failure::Kind::NotWhole, error);
}

Failure saveValues(const QString &fileName, const Protocol::WireValues &values,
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

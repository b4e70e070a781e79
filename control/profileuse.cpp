// SPDX-License-Identifier: GPL-3.0-or-later
#include "profileuse.h"

#include "profilefile.h"

#include <QCoreApplication>
#include <QDir>

namespace ProfileUse {

namespace {

// Turns profile files into Profile values and back. Reading takes the bytes from ProfileFile and
// leaves their meaning to Profile; both ways of saving build a Profile first and then meet in
// write(), so a report that cannot be converted never reaches the disk.
Failure write(const QString &fileName, const Profile &profile,
              const ProfileFile::Cancelled &cancelled = {})
{
    return ProfileFile::writeReplacing(fileName, profile.toJson(), cancelled);
}

} // namespace

Result<Profile> read(const QString &fileName)
{
    const Result<QByteArray> contents = ProfileFile::readBounded(fileName);
    // Only the detail is kept and the kind is set here, so that callers can tell a file that
    // cannot be read from one whose contents fromJson() refuses.
    if (!contents)
        return Failure(Failure::Kind::ProfileUnreadable, contents.failure().detail);
    return Profile::fromJson(*contents);
}

Failure saveReport(const QString &fileName, const Protocol::Reply &report,
                   const ProfileFile::Cancelled &cancelled)
{
    const Result<Profile> profile = Profile::fromReport(report);
    return profile ? write(fileName, *profile, cancelled) : profile.failure();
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
    // Both places are filled in one pass, so a "%2" inside the file name is not taken for a place
    // to fill.
    return QCoreApplication::translate("MainWindow",
                                       "The settings were not saved to %1: %2. A file already "
                                       "there is unchanged.")
        .arg(QDir::toNativeSeparators(fileName), reason);
}

} // namespace ProfileUse

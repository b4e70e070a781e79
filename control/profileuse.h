// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "conversation.h"
#include "failure.h"
#include "parametertable.h"
#include "profile.h"
#include "profilefile.h"
#include "result.h"

#include <QDateTime>
#include <QString>

// What both front ends do with profile files: read one, save what a controller reported.
namespace ProfileUse {

// A profile file of at most ProfileFile::MaxProfileBytes, or why not: ProfileUnreadable (the
// file's own reason, naming it) or ProfileInvalid (what is wrong in it).
Result<Profile> read(const QString &fileName);
// A controller's report, saved now; a report with a part that is not a whole number in wire
// units is not saved (NotWhole). Otherwise as ProfileFile::writeReplacing.
Failure saveReport(const QString &fileName, const Protocol::Reply &report,
                   const ProfileFile::Cancelled &cancelled = {});
// Values a controller held, saved as of `saved` (now when invalid).
Failure saveValues(const QString &fileName, const Protocol::WireValues &values,
                   const QDateTime &saved = {});
// "The settings were not saved to FILE: REASON. A file already there is unchanged."
QString notSavedText(const QString &fileName, const QString &reason);

} // namespace ProfileUse

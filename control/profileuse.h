// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "conversation.h"
#include "parametertable.h"
#include "profile.h"

#include <QDateTime>
#include <QString>

#include <optional>

// What both front ends do with profile files: read one, save what a controller reported.
// Errors come back as text; empty means done.
namespace ProfileUse {

// A profile file of at most ProfileFile::MaxProfileBytes; on failure `error` says why.
std::optional<Profile> read(const QString &fileName, QString *error);
// A controller's report, saved now; a report with a part that is not a whole number in wire
// units is not saved.
QString saveReport(const QString &fileName, const Protocol::Reply &report);
// Values a controller held, saved as of `saved` (now when invalid).
QString saveValues(const QString &fileName, const Protocol::WireValues &values,
                   const QDateTime &saved = {});
// "The settings were not saved to FILE: REASON. A file already there is unchanged."
QString notSavedText(const QString &fileName, const QString &reason);

} // namespace ProfileUse

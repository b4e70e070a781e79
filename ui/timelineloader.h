// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

class TimelinePlugin;

// Finds the timeline's library and loads it, once, the first time the timeline opens: until
// then the window pays nothing for it, and Qt Charts stays out of the process.
namespace TimelineLoader {

// The folders looked in, in order: beside the program file (Windows, the build tree), then the
// installed library folder. Never the working directory.
QStringList folders();
// The loaded plugin, or nothing with `error` saying why.
TimelinePlugin *plugin(QString *error);

} // namespace TimelineLoader

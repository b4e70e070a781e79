// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// "plugins" beside the program file. Never the working directory's: a download folder, a USB
// stick or the folder of a file the window was opened with may hold a "plugins" folder, and
// whatever lies there would be loaded as code.
QString pluginFolder();

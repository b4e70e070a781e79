// SPDX-License-Identifier: GPL-3.0-or-later
#include "trafficlog.h"

// Appends to an existing log; a failure's text stays in QFile.
bool TrafficLog::openFile()
{
    return file.open(QIODevice::WriteOnly | QIODevice::Append);
}

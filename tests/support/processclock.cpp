// SPDX-License-Identifier: GPL-3.0-or-later
#include "processclock.h"

#include <ctime>

// Reads the process-wide CPU clock and scales it to milliseconds, dropping any fraction.
qint64 processCpuTimeMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

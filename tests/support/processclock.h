// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

// CPU time this process has used, user and system together.
qint64 processCpuTimeMs();

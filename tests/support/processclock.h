#pragma once

#include <QtGlobal>

// CPU time this process has used, user and system together.
qint64 processCpuTimeMs();

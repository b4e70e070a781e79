// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// One name for a device however it is reached: ttyUSB0, /dev/ttyUSB0 and a by-id link give the
// same on Unix, com3 and \\.\COM3 on Windows.
QString portIdentity(const QString &portName);

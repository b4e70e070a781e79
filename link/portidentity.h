// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// One name for a device however it is reached: ttyUSB0, /dev/ttyUSB0 and a by-id link give the
// same on Unix, com3 and \\.\COM3 on Windows.
QString portIdentity(const QString &portName);

// The same identity as the history and the port list show it: ttyUSB0 and pts/3 for the devices
// under /dev (the name QSerialPort keeps once the port is open), COM3 on Windows.
QString portShortIdentity(const QString &portName);

// Whether `portName` can name a serial port at all, here or where a copied history was made: a
// terminal device (ttyS0, ttyUSB0, pts/3, rfcomm0...) or COMn, and, when it is present here, a
// character device. A disk, /dev/null, a virtual console or a regular file cannot.
bool isSerialPortName(const QString &portName);

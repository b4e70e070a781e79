#pragma once

#include <QStringList>

// Names of the serial ports the system enumerates, in its order, as QSerialPort opens them.
QStringList enumeratedPortNames();

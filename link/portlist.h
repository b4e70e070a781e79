#pragma once

#include <QStringList>

// Names of the serial ports the system enumerates, in its order, as QSerialPort opens them.
QStringList enumeratedPortNames();

// The ports to offer: names given on the command line first, then the enumerated ones.
QStringList portChoices(const QStringList &givenNames, const QStringList &enumeratedNames);

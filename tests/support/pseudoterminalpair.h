// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "freshruntimefolder.h"

#include <QByteArray>
#include <QString>

#include <termios.h>

// A real pseudo-terminal: the tool opens devicePath() as its serial port, the test plays the
// controller on the other end.
class PseudoTerminalPair
{
public:
    PseudoTerminalPair();
    ~PseudoTerminalPair();

    bool isValid() const { return controllerFd >= 0; }
    QString devicePath() const { return path; }
    int fileDescriptor() const { return controllerFd; }

    void write(const QByteArray &bytes);
    // Everything the tool has sent so far that has not been read yet.
    QByteArray readAvailable();
    // Reads until `expected` bytes have arrived or the deadline passes, running the event loop
    // meanwhile so the tool's queued writes go out.
    QByteArray readAtLeast(qsizetype expected, int timeoutMs = 3000);
    // Closes the controller's end: to the tool the device vanishes.
    void closeControllerEnd();
    // The line settings currently in force on the device.
    termios lineSettings() const;
    void setLineSettings(const termios &settings);

private:
    FreshRuntimeFolder runtime;
    int controllerFd = -1;
    QString path;
};

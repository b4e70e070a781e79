// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QObject;

// Closes the serial links below `owner` when the process ends through exit() while they are
// open, as Qt's X11 platform ends it when the display goes away: closing removes the port's
// lock file, which would otherwise keep every other user from the port.
void releasePortsAtExit(QObject *owner);

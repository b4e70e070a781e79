// SPDX-License-Identifier: GPL-3.0-or-later
// Windows reports a removed device as a resource error, which the link handles already.
#include "seriallink.h"

void SerialLink::watchForHangUp(bool) {}

void SerialLink::checkForHangUp() {}

// SPDX-License-Identifier: GPL-3.0-or-later
// Windows keeps no lock files and frees a port with its process.
#include "portlocksweeper.h"

void PortLockSweeper::start() {}

// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows heap returns freed pages by itself.
#include "unusedmemory.h"

void UnusedMemory::release() {}

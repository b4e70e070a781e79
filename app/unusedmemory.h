// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Start-up allocates and frees more than the window keeps; the C library holds on to the freed
// pages unless asked to give them back.
namespace UnusedMemory {

// Hands the memory freed so far back to the system, where the C library can.
void release();

} // namespace UnusedMemory

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The last step of main, once everything the program opened is closed and flushed.
namespace ProcessEnd {

// Returns `code` for main to return; on Windows ends the process here with it.
int afterCleanUp(int code);

} // namespace ProcessEnd

// SPDX-License-Identifier: GPL-3.0-or-later
// After main, Windows runs every DLL's detach code. There the MinGW C++ runtime's now and then
// never returns (about one exit in ten under Wine): the window was gone but the process stayed,
// and with it the single-copy guard that refuses the next start. Nothing of ours is left open by
// now, so the process ends without that code.
#include "processend.h"

#include <cstdio>

#include <windows.h>

namespace ProcessEnd {

int afterCleanUp(int code)
{
    std::fflush(nullptr);
    ::TerminateProcess(::GetCurrentProcess(), UINT(code));
    return code;
}

} // namespace ProcessEnd

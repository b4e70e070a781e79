// SPDX-License-Identifier: GPL-3.0-or-later
#include "processend.h"

namespace ProcessEnd {

int afterCleanUp(int code)
{
    return code;
}

} // namespace ProcessEnd

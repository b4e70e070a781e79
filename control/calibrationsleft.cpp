// SPDX-License-Identifier: GPL-3.0-or-later
#include "calibrationsleft.h"

bool CalibrationsLeft::finished()
{
    // A final acknowledgement nobody here asked for ends nothing more.
    if (left > 0)
        --left;
    return left == 0;
}

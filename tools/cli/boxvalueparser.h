// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "parametertable.h"
#include "result.h"

#include <QString>

// Reads "NAME=VALUE" with VALUE in the window's units (P 12, I 0.29, angle -12) and gives the
// set-parameter line it stands for, or says what is wrong with it (BadArgument).
struct ParameterAssignment
{
    const Protocol::Parameter *parameter = nullptr;
    qint32 wireValue = 0;
};

Result<ParameterAssignment> parseAssignment(const QString &text);

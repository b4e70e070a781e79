// SPDX-License-Identifier: GPL-3.0-or-later
// Prints the parameters' wire names from the table, for files made at build time (the bash
// completion) that must list them.
#include "parametertable.h"

#include <cstdio>

int main()
{
    const char *separator = "";
    for (const Protocol::Parameter &parameter : Protocol::parameterTable()) {
        std::printf("%s%s", separator, parameter.wireName);
        separator = " ";
    }
    std::printf("\n");
    return 0;
}

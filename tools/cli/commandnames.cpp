// SPDX-License-Identifier: GPL-3.0-or-later
// Prints what the command table says of each command, for files made at build time (the bash
// completion) and the suite's checks of the manual page:
//   names    the commands, in the order --help lists them
//   options  each command's own options, as the entries of a bash associative array
//   table    one line a command: its name, then its own options
#include "commandtable.h"

#include <cstdio>
#include <cstring>

namespace {

void printNames()
{
    const char *separator = "";
    for (const Command &command : commandTable()) {
        std::printf("%s%s", separator, command.name);
        separator = " ";
    }
    std::printf("\n");
}

void printOptions(bool asBashArray)
{
    const char *lineSeparator = "";
    for (const Command &command : commandTable()) {
        if (asBashArray && command.options.empty())
            continue;
        std::printf(asBashArray ? "%s[%s]=\"" : "%s%s", lineSeparator, command.name);
        const char *separator = asBashArray ? "" : " ";
        for (const CommandOption &option : command.options) {
            std::printf("%s--%s", separator, option.name);
            separator = " ";
        }
        std::printf(asBashArray ? "\"" : "");
        lineSeparator = asBashArray ? " " : "\n";
    }
    std::printf("\n");
}

} // namespace

int main(int argc, char **argv)
{
    const char *what = argc == 2 ? argv[1] : "";
    if (std::strcmp(what, "names") == 0)
        printNames();
    else if (std::strcmp(what, "options") == 0 || std::strcmp(what, "table") == 0)
        printOptions(std::strcmp(what, "options") == 0);
    else {
        std::fprintf(stderr, "usage: %s names|options|table\n", argv[0]);
        return 2;
    }
    return 0;
}

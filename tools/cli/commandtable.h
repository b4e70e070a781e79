// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "controllersteps.h"

#include <QCommandLineParser>

#include <vector>

// An option only one command takes.
struct CommandOption
{
    const char *name;
    const char *description;
};

// How many arguments a command takes after its name, and what it says otherwise.
struct Arity
{
    int minimum = 0;
    // -1: no upper bound.
    int maximum = 0;
    // With %1 for the command's name; nullptr: "NAME takes no argument 'X'; see --help".
    const char *complaint = nullptr;
};

// One row of the command table: everything about a command but its work.
struct Command
{
    const char *name;
    const char *synopsis;
    const char *description;
    std::vector<CommandOption> options;
    Arity arity;
    bool needsPort;
    // Looks at the arguments before the port is opened; nullptr when there is nothing to look at.
    int (*check)(Context &);
    ReadFirst readsFirst;
    int (*run)(Context &, const Reading &);
    // Added to --help after the commands, nullptr when there is nothing to add.
    const char *moreHelp = nullptr;
};

const Command *findCommand(const QString &name);
// The "Commands:" part of --help.
QString commandSummary();
// The command's name, synopsis, options and further help on the parser.
void describeCommand(QCommandLineParser &parser, const Command &command);
// Checks the arguments, reads the controller first when the command does, and runs it.
int runCommand(const Command &command, Context &context);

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
    // What follows the option, such as "TEXT"; nullptr for a switch.
    const char *valueName = nullptr;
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

// One row of the command table: everything about a command but its work. Rows are written
// with the named steps below, one a line, starting from command(); what a row leaves out
// takes the default: no options, no arguments, no port, no check, nothing read first.
struct Command
{
    const char *name = nullptr;
    const char *description = nullptr;
    // What follows the name in the synopsis, such as "FILE"; empty when it takes none.
    const char *argumentWords = "";
    std::vector<CommandOption> options;
    Arity arity;
    bool needsPort = false;
    // Looks at the arguments before the port is opened; nullptr when there is nothing to look at.
    int (*check)(Context &) = nullptr;
    ReadFirst readsFirst;
    int (*run)(Context &, const Reading &) = nullptr;
    // Added to --help after the commands, nullptr when there is nothing to add.
    const char *moreHelp = nullptr;
    // The option with which the last argument is text, also one that starts with "-" (history
    // --note ID "-5 D felt better"); nullptr when none is.
    const char *textWith = nullptr;

    // "load FILE [--write]": the name, its argument words, then its options.
    QString synopsis() const;

    Command takes(const char *words, const Arity &count) const;
    Command option(const char *optionName, const char *optionDescription) const;
    Command option(const char *optionName, const char *value, const char *optionDescription) const;
    Command onPort(const ReadFirst &read) const;
    Command runs(int (*work)(Context &, const Reading &)) const;
    // `argumentCheck` looks at the arguments before the port is opened.
    Command runs(int (*argumentCheck)(Context &), int (*work)(Context &, const Reading &)) const;
    Command explainedFurther(const char *text) const;
    Command lastArgumentIsTextWith(const char *optionName) const;

    // The whole command line as the parser is to read it: with "--" put before the last
    // argument when that is the command's text and starts with "-", unless it spells an option
    // of the command or one of `globalOptions` (names without dashes).
    QStringList withTextMarked(const QStringList &arguments,
                               const QStringList &globalOptions) const;
};

Command command(const char *name, const char *description);
// The table, in the order --help lists it.
const std::vector<Command> &commandTable();

const Command *findCommand(const QString &name);
// The "Commands:" part of --help.
QString commandSummary();
// The command's name, synopsis, options and further help on the parser.
void describeCommand(QCommandLineParser &parser, const Command &command);
// Checks the arguments, reads the controller first when the command does, and runs it: the
// open-and-read prologue is written once (readController, controllersteps.h), and each
// command's work is a flow of steps over the same Controller as the window's.
int runCommand(const Command &command, Context &context);

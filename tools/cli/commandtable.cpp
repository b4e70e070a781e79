// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandtable.h"

// The work of each command, in devicecommands.cpp and profilecommands.cpp. A command's check,
// where it has one, looks at its arguments before the port is opened; its run gets the
// controller's report when the table says it reads one first.
namespace Commands {

// Device commands (devicecommands.cpp).
int ports(Context &context, const Reading &);
int find(Context &context, const Reading &);
int read(Context &context, const Reading &reading);
// A check gets no Reading because it runs before anything is read; runCommand goes on to the read
// and the work only when it returns Success.
int checkSet(Context &context);
int set(Context &context, const Reading &reading);
int write(Context &context, const Reading &reading);
int calibrate(Context &context, const Reading &reading);
int help(Context &context, const Reading &);

// Profile commands (profilecommands.cpp).
int checkSave(Context &context);
int save(Context &context, const Reading &reading);
// Shared by the load and diff rows, so a change here affects both.
int checkProfileFile(Context &context);
int load(Context &context, const Reading &reading);
int diff(Context &context, const Reading &reading);
int history(Context &context, const Reading &);
int checkRestore(Context &context);
int restore(Context &context, const Reading &reading);

} // namespace Commands

namespace {

// Matches the -1 that Arity::maximum documents. It has to be tested for by equality, since no
// count is ever <= -1.
constexpr int Unbounded = -1;

// The rows below copy these constants, so they stay above the table: objects in one source file
// are initialised in the order they are defined.
const ReadFirst report{ReadFirst::Report};
// With this kind readController drops a report whose values are not whole numbers, and the
// command's work is then not run.
const ReadFirst wholeReport{ReadFirst::WholeReport};
// What the controller held before a profile replaces it goes into the history as such.
const ReadFirst wholeReportBeforeLoad{ReadFirst::WholeReport, HistoryEntry::Origin::BeforeLoad};
// A report that is not whole numbers cannot be shown equal to any profile.
const ReadFirst wholeReportToCompare{ReadFirst::WholeReport, HistoryEntry::Origin::CliRead,
                                     ExitConvention::Diff};

// Commands that take one FILE: a profile to read, compare or write.
Command fileCommand(const char *name, const char *description)
{
    // The %1 stays in the stored text until checkArity puts the command's name there, so save with
    // two files answers "save needs exactly one FILE".
    return command(name, description).takes("FILE", {1, 1, "%1 needs exactly one FILE"});
}

// Each row: the name and what the command does, then, one a line, its arguments, its own
// options, the port and the read before it, its work (with the check of its arguments before
// the port is opened, where it has one) and any further help.
const std::vector<Command> commands = {
    command("ports", "List the serial ports, what each is and whether you may use it.")
        .option("json", "Print a JSON array.")
        .runs(Commands::ports),
    command("find", "Name the port a controller answers on (opens ports: see find --help).")
        .runs(Commands::find)
        .explainedFurther(
            "find opens each USB serial adapter in turn, asks for a report as read does and "
            "closes it again; it prints the ports that answered (exit 0) or says that none did "
            "(exit 1). Opening a port resets many boards and other devices (3D printers, "
            "Arduinos), so find only runs when asked, skips built-in serial ports and ports "
            "another program holds, and tries each --port given as well. --timeout bounds the "
            "wait on each port."),
    command("read", "Print the controller's parameters.")
        .option("json", "Print a profile document.")
        .option("explain", "Also say what each parameter does.")
        .onPort(report)
        .runs(Commands::read),
    command("set", "Change parameters, in the window's units; --write verifies and stores them.")
        .takes("NAME=VALUE...", {1, Unbounded, "%1 needs at least one NAME=VALUE"})
        .option("write", "Verify by reading back, then store in flash.")
        .onPort(report)
        .runs(Commands::checkSet, Commands::set),
    command("write",
            "Store the parameters in flash; --verify reopens the port and reads them back.")
        .option("verify", "Reopen the port afterwards, read back and compare.")
        .onPort(report)
        .runs(Commands::write),
    command("calibrate", "Run the sensor calibration.").onPort(report).runs(Commands::calibrate),
    fileCommand("save", "Save the parameters as a profile.")
        .onPort(wholeReport)
        .runs(Commands::checkSave, Commands::save),
    fileCommand("load", "Send a profile, keeping a backup, and verify it.")
        .option("write", "Also store in flash after a clean verify.")
        .onPort(wholeReportBeforeLoad)
        .runs(Commands::checkProfileFile, Commands::load),
    fileCommand("diff", "Compare the controller with a profile (exit 1: they differ).")
        .onPort(wholeReportToCompare)
        .runs(Commands::checkProfileFile, Commands::diff),
    command("history", "List the values read before, newest first; --note gives an entry a note.")
        .takes("[ID TEXT]", {0, 2, "%1 takes arguments only with --note: history --note ID TEXT"})
        .option("json", "Print a JSON array.")
        .option("csv", "Print a table: a header row, then one row per entry.")
        .option("note", "Give the entry ID the note TEXT (\"\" removes it).")
        .lastArgumentIsTextWith("note")
        .runs(Commands::history),
    command("restore", "Send a history entry (by its id, or N from the newest), keeping the "
                       "current values in the history, and verify it.")
        .takes("ID|N", {1, 1,
                        "%1 needs exactly one entry, its ID or its NUMBER as history lists them "
                        "(1 is the newest); nothing was sent"})
        .option("write", "Also store in flash after a clean verify.")
        .onPort(wholeReportBeforeLoad)
        .runs(Commands::checkRestore, Commands::restore),
    command("help", "Explain a parameter (all of them without NAME).")
        .takes("[NAME]", {0, 1, "%1 takes at most one NAME"})
        .runs(Commands::help),
};

// Returns Success or the exit code of the complaint it made. For history, with bounds 0 and 2,
// three arguments fail here; for set, with 1 and Unbounded, only an empty list does.
int checkArity(const Command &command, const QStringList &arguments)
{
    const int count = int(arguments.size());
    if (count >= command.arity.minimum &&
        (command.arity.maximum == Unbounded || count <= command.arity.maximum))
        return Success;
    const QLatin1StringView name(command.name);
    // Without a complaint of its own a row must keep a minimum of 0: the count can then be wrong
    // only by being too high, so there is a first argument to quote. Both values go into one arg()
    // call, so a "%1" typed by the user is not replaced in turn.
    if (!command.arity.complaint)
        return complain(
            UsageError,
            QStringLiteral("%1 takes no argument '%2'; see --help").arg(name, arguments.first()));
    return complain(UsageError, QString::fromLatin1(command.arity.complaint).arg(name));
}

} // namespace

// Starts a row with the defaults of Command. The row keeps the bare pointers, here and in the
// steps below, so the strings must outlive the table, as literals do.
Command command(const char *name, const char *description)
{
    Command row;
    row.name = name;
    row.description = description;
    return row;
}

// Like the other steps, this changes a copy and returns it, so a step whose result is dropped has
// no effect.
Command Command::takes(const char *words, const Arity &count) const
{
    Command row = *this;
    row.argumentWords = words;
    row.arity = count;
    return row;
}

Command Command::option(const char *optionName, const char *optionDescription) const
{
    return option(optionName, nullptr, optionDescription);
}

// The value name comes before the description here but after it in CommandOption, hence the
// changed order in the braces. Options are appended, so their order in the row is their order in
// the synopsis and on the parser.
Command Command::option(const char *optionName, const char *value,
                        const char *optionDescription) const
{
    Command row = *this;
    row.options.push_back({optionName, optionDescription, value});
    return row;
}

// Sets both fields together so that they agree; runCommand decides whether to read by
// readsFirst.kind, not by needsPort.
Command Command::onPort(const ReadFirst &read) const
{
    Command row = *this;
    row.needsPort = true;
    row.readsFirst = read;
    return row;
}

Command Command::runs(int (*argumentCheck)(Context &),
                      int (*work)(Context &, const Reading &)) const
{
    Command row = runs(work);
    row.check = argumentCheck;
    return row;
}

// Leaves any check already in the row as it was; the form with two functions builds on this one
// and then sets the check.
Command Command::runs(int (*work)(Context &, const Reading &)) const
{
    Command row = *this;
    row.run = work;
    return row;
}

Command Command::explainedFurther(const char *text) const
{
    Command row = *this;
    row.moreHelp = text;
    return row;
}

Command Command::lastArgumentIsTextWith(const char *optionName) const
{
    Command row = *this;
    row.textWith = optionName;
    return row;
}

// Turns history --note 12 "-5 D felt better" into history --note 12 -- "-5 D felt better", because
// the parser takes everything after "--" as plain arguments. In every other case the list comes
// back unchanged.
QStringList Command::withTextMarked(const QStringList &arguments,
                                    const QStringList &globalOptions) const
{
    const QString doubleDash = QStringLiteral("--");
    // A "--" already given does this job, and a second one would itself become an argument. The
    // option is looked for before the last argument only, so a --note at the very end does not
    // make itself the text.
    if (!textWith || arguments.size() < 2 || arguments.contains(doubleDash) ||
        !arguments.mid(0, arguments.size() - 1).contains(doubleDash + QLatin1StringView(textWith)))
        return arguments;
    const QString &text = arguments.last();
    // A lone "-" needs no mark, since the parser already takes it as a plain argument.
    if (text.size() < 2 || !text.startsWith(u'-'))
        return arguments;
    QStringList names = globalOptions;
    for (const CommandOption &option : options)
        names.append(QLatin1StringView(option.name));
    // as_const keeps the loop from detaching the shared list, which would copy it.
    for (const QString &name : std::as_const(names)) {
        // One-letter names take one dash and longer ones two: "h" is spelled "-h", "json" is
        // "--json".
        const QString spelled = (name.size() == 1 ? QStringLiteral("-") : doubleDash) + name;
        // Only the exact spelling, or one followed by "=", counts as an option. So history --note
        // 12 --json keeps --json as a switch, while a text of "--jsonish" is marked.
        if (text == spelled || text.startsWith(spelled + u'='))
            return arguments;
    }
    QStringList marked = arguments;
    // The list has at least two entries here, so the mark never lands before the first one.
    marked.insert(marked.size() - 1, doubleDash);
    return marked;
}

// For history this gives "history [ID TEXT] [--json|--csv|--note]".
QString Command::synopsis() const
{
    QString text = QLatin1StringView(name);
    // Reads the first character, so argumentWords may be empty but not null.
    if (*argumentWords)
        text += u' ' + QLatin1StringView(argumentWords);
    QStringList switches;
    for (const CommandOption &option : options) {
        QString written = QStringLiteral("--") + QLatin1StringView(option.name);
        if (option.valueName)
            written += u' ' + QLatin1StringView(option.valueName);
        switches.append(written);
    }
    if (!switches.isEmpty())
        text += QStringLiteral(" [%1]").arg(switches.join(u'|'));
    return text;
}

// The table is constant, so this reference and the pointers from findCommand stay valid while the
// program runs.
const std::vector<Command> &commandTable()
{
    return commands;
}

// The match is exact, case included; an unknown name gives nullptr, which the caller has to test
// for.
const Command *findCommand(const QString &name)
{
    for (const Command &command : commands) {
        if (name == QLatin1StringView(command.name))
            return &command;
    }
    return nullptr;
}

QString commandSummary()
{
    QString summary = QStringLiteral("Commands:\n");
    // The padding lines up synopses of up to 20 characters, such as "ports [--json]" with 14.
    // Longer ones are not cut and push their description to the right.
    for (const Command &command : commands)
        summary += QStringLiteral("  %1  %2\n")
                       .arg(command.synopsis().leftJustified(20))
                       .arg(QLatin1StringView(command.description));
    return summary;
}

// Meant for one call per parser: the positional arguments are replaced, but options and further
// help are added to what is there.
void describeCommand(QCommandLineParser &parser, const Command &command)
{
    parser.clearPositionalArguments();
    // The third argument is what the usage line shows, so the whole synopsis appears there instead
    // of the bare name.
    parser.addPositionalArgument(QLatin1StringView(command.name),
                                 QLatin1StringView(command.description), command.synopsis());
    for (const CommandOption &option : command.options) {
        const QString name = QString::fromLatin1(option.name);
        const QString description = QString::fromLatin1(option.description);
        // With a value name the parser expects a value after the option; without one it is a
        // switch.
        if (option.valueName)
            parser.addOption({name, description, QString::fromLatin1(option.valueName)});
        else
            parser.addOption({name, description});
    }
    // The setter replaces the text, so the old description is put in front again.
    if (command.moreHelp)
        parser.setApplicationDescription(parser.applicationDescription() + QStringLiteral("\n\n") +
                                         QLatin1StringView(command.moreHelp));
}
// The order matters: the check can rely on the number of arguments, and a usage error ends the
// command before the port is opened. The first step that fails decides the exit code.
int runCommand(const Command &command, Context &context)
{
    if (const int exitCode = checkArity(command, context.arguments); exitCode != Success)
        return exitCode;
    if (command.check) {
        if (const int exitCode = command.check(context); exitCode != Success)
            return exitCode;
    }
    // Stays empty for commands that read nothing first. Otherwise it owns the Controller, which
    // therefore lives until the work below has returned.
    Reading reading;
    if (command.readsFirst.kind != ReadFirst::Nothing) {
        reading = readController(context, command.readsFirst);
        // A missing reply marks the failed read; the exit code was set where the failure was
        // reported, so nothing more is printed here.
        if (!reading.reply)
            return reading.exitCode;
    }
    // Called without a test for nullptr, so each row needs a runs() step.
    return command.run(context, reading);
}

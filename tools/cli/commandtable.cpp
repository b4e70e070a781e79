// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandtable.h"

#include "commands.h"

namespace {

// Maps command names to rows of fixed data and takes a command through its steps. findCommand
// looks up the row, commandSummary and describeCommand turn rows into help text, and runCommand
// works through a row in order: argument count, argument check, first read, work. A step that
// fails ends the run with its exit code, so later steps can rely on the earlier ones. The
// constants below name recurring column values; rows are positional, so a value must stay in its
// column.
constexpr int Unbounded = -1;
// There is no complaint text, which makes checkArity name the first surplus argument instead.
const Arity noArguments{};
const Arity oneFile{1, 1, "%1 needs exactly one FILE"};

constexpr bool needsPort = true;
constexpr bool noPortNeeded = false;
// A null check makes runCommand skip that step.
constexpr int (*noCheck)(Context &) = nullptr;

const ReadFirst noRead{};
// Also lets through a report whose values are not whole numbers: readController hands it on as it
// is, so a command using this must cope with such values.
const ReadFirst report{ReadFirst::Report};
// For commands that need values a profile can hold: readController drops any other report, and
// runCommand then returns before the command's work.
const ReadFirst wholeReport{ReadFirst::WholeReport};
// What the controller held before a profile replaces it goes into the history as such.
const ReadFirst wholeReportBeforeLoad{ReadFirst::WholeReport, HistoryEntry::Origin::BeforeLoad};
// A report that is not whole numbers cannot be shown equal to any profile.
const ReadFirst wholeReportToCompare{ReadFirst::WholeReport, HistoryEntry::Origin::CliRead,
                                     ExitConvention::Diff};

// Each row: name, synopsis, description, its own options, its arguments, whether it needs
// --port, the check of its arguments, the read before it, its work and any further help.
const Command commands[] = {
    {"ports",
     "ports [--json]",
     "List the serial ports, what each is and whether you may use it.",
     {{"json", "Print a JSON array."}},
     noArguments,
     noPortNeeded,
     noCheck,
     noRead,
     Commands::ports},
    {"find",
     "find",
     "Name the port a controller answers on (opens ports: see find --help).",
     {},
     noArguments,
     noPortNeeded,
     noCheck,
     noRead,
     Commands::find,
     "find opens each USB serial adapter in turn, asks for a report as read does and closes it "
     "again; it prints the ports that answered (exit 0) or says that none did (exit 1). Opening "
     "a port resets many boards and other devices (3D printers, Arduinos), so find only runs "
     "when asked, skips built-in serial ports and ports another program holds, and tries each "
     "--port given as well. --timeout bounds the wait on each port."},
    {"read",
     "read [--json|--explain]",
     "Print the controller's parameters.",
     {{"json", "Print a profile document."}, {"explain", "Also say what each parameter does."}},
     noArguments,
     needsPort,
     noCheck,
     report,
     Commands::read},
    {"set",
     "set NAME=VALUE... [--write]",
     "Change parameters, in the window's units; --write verifies and stores them.",
     {{"write", "Verify by reading back, then store in flash."}},
     {1, Unbounded, "%1 needs at least one NAME=VALUE"},
     needsPort,
     Commands::checkSet,
     report,
     Commands::set},
    {"write",
     "write [--verify]",
     "Store the parameters in flash; --verify reopens the port and reads them back.",
     {{"verify", "Reopen the port afterwards, read back and compare."}},
     noArguments,
     needsPort,
     noCheck,
     report,
     Commands::write},
    {"calibrate",
     "calibrate",
     "Run the sensor calibration.",
     {},
     noArguments,
     needsPort,
     noCheck,
     report,
     Commands::calibrate},
    {"save",
     "save FILE",
     "Save the parameters as a profile.",
     {},
     oneFile,
     needsPort,
     Commands::checkSave,
     wholeReport,
     Commands::save},
    {"load",
     "load FILE [--write]",
     "Send a profile, keeping a backup, and verify it.",
     {{"write", "Also store in flash after a clean verify."}},
     oneFile,
     needsPort,
     Commands::checkProfileFile,
     wholeReportBeforeLoad,
     Commands::load},
    {"diff",
     "diff FILE",
     "Compare the controller with a profile (exit 1: they differ).",
     {},
     oneFile,
     needsPort,
     Commands::checkProfileFile,
     wholeReportToCompare,
     Commands::diff},
    {"history",
     "history [--json|--csv] | --note ID TEXT",
     "List the values read before, newest first; --note gives an entry a note.",
     {{"json", "Print a JSON array."},
      {"csv", "Print a table: a header row, then one row per entry."},
      {"note", "Give the entry ID the note TEXT (\"\" removes it)."}},
     {0, 2, "%1 takes arguments only with --note: history --note ID TEXT"},
     noPortNeeded,
     noCheck,
     noRead,
     Commands::history},
    {"restore",
     "restore ID|N [--write]",
     "Send a history entry (by its id, or N from the newest), keeping the current values in the "
     "history, and verify it.",
     {{"write", "Also store in flash after a clean verify."}},
     {1, 1,
      "%1 needs exactly one entry, its ID or its NUMBER as history lists them (1 is the "
      "newest); nothing was sent"},
     needsPort,
     Commands::checkRestore,
     wholeReportBeforeLoad,
     Commands::restore},
    {"help",
     "help [NAME]",
     "Explain a parameter (all of them without NAME).",
     {},
     {0, 1, "%1 takes at most one NAME"},
     noPortNeeded,
     noCheck,
     noRead,
     Commands::help},
};

// A row without complaint text must have minimum 0: its message takes arguments.first(), which
// exists only because a count that fails there is above the maximum. For `ports x` the count 1
// exceeds the maximum 0 and the message names 'x'.
int checkArity(const Command &command, const QStringList &arguments)
{
    const int count = int(arguments.size());
    // Unbounded is tested before the comparison, since no count is <= -1: `set` with three
    // arguments passes 3 >= 1 and then skips the upper limit.
    if (count >= command.arity.minimum &&
        (command.arity.maximum == Unbounded || count <= command.arity.maximum))
        return Success;
    const QLatin1StringView name(command.name);
    if (!command.arity.complaint)
        return complain(
            UsageError,
            QStringLiteral("%1 takes no argument '%2'; see --help").arg(name, arguments.first()));
    return complain(UsageError, QString::fromLatin1(command.arity.complaint).arg(name));
}

} // namespace

// The match is exact and case-sensitive, and nullptr means there is no such command. The pointer
// leads into the static table, so it stays valid for the whole run and must not be deleted.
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
    // leftJustified pads but does not cut: "find" gets 16 spaces, while the 27 characters of "set
    // NAME=VALUE... [--write]" push that description out of the column.
    for (const Command &command : commands)
        summary += QStringLiteral("  %1  %2\n")
                       .arg(QString::fromLatin1(command.synopsis).leftJustified(20))
                       .arg(QLatin1StringView(command.description));
    return summary;
}

// Call it once per parser, after the application description is set: the further help is appended
// to the description present at that moment, so a later setApplicationDescription() would drop it.
void describeCommand(QCommandLineParser &parser, const Command &command)
{
    // Positional arguments described earlier would otherwise stay in the help beside this
    // command's.
    parser.clearPositionalArguments();
    parser.addPositionalArgument(QLatin1StringView(command.name),
                                 QLatin1StringView(command.description),
                                 QLatin1StringView(command.synopsis));
    // No value name is passed, so the parser treats each option as a switch. For `history --note
    // ID TEXT` the ID and TEXT therefore arrive as positional arguments, which is why that row
    // allows two.
    for (const CommandOption &option : command.options)
        parser.addOption(
            {QString::fromLatin1(option.name), QString::fromLatin1(option.description)});
    if (command.moreHelp)
        parser.setApplicationDescription(parser.applicationDescription() + QStringLiteral("\n\n") +
                                         QLatin1StringView(command.moreHelp));
}

// The arguments are judged before readController opens the port, because opening it may restart
// the controller. needsPort is not looked at here, so the caller has to deal with it beforehand.
int runCommand(const Command &command, Context &context)
{
    if (const int exitCode = checkArity(command, context.arguments); exitCode != Success)
        return exitCode;
    if (command.check) {
        if (const int exitCode = command.check(context); exitCode != Success)
            return exitCode;
    }
    // Commands that read nothing first still get this reading, without a reply in it.
    Reading reading;
    if (command.readsFirst.kind != ReadFirst::Nothing) {
        reading = readController(context, command.readsFirst);
        // A missing reply is the sign of failure; readController has already put the matching exit
        // code into the reading.
        if (!reading.reply)
            return reading.exitCode;
    }
    // The reading holds the open session, so it has to live until the work is done; it goes when
    // this function returns.
    return command.run(context, reading);
}

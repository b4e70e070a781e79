// SPDX-License-Identifier: GPL-3.0-or-later
// The commands about profiles and the history: save, load, diff, history, restore.
#include "commandlines.h"
#include "controllersteps.h"
#include "historycsv.h"
#include "historystore.h"
#include "profilefile.h"
#include "profileuse.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

using namespace Protocol;

namespace {

// `what` needs a %1, which receives the failure's detail: "cannot save: %1; the old file is
// unchanged".
int fileFailure(const Failure &failure, const QString &what)
{
    return complain(exitCodeFor(failure), what.arg(failure.detail));
}

// `exitCode` is written on failure alone, so the caller must set it to Success beforehand. The
// complaint has already been made when this returns without a profile.
std::optional<Profile> loadProfile(const QString &fileName, int *exitCode)
{
    Result<Profile> profile = ProfileUse::read(fileName);
    if (!profile) {
        // A profile with invalid content gets the file name put in front, as its detail speaks of
        // the content; the other kinds would name the file twice.
        const Failure &failed = profile.failure();
        // A file's own reason names it already.
        const QString reason = failed.kind == Failure::Kind::ProfileInvalid
                                   ? QStringLiteral("%1: %2").arg(fileName, failed.detail)
                                   : failed.detail;
        *exitCode = complain(exitCodeFor(failed), reason + QStringLiteral("; nothing was sent"));
    }
    // Reached after a failure too, where the optional is empty. The move takes the profile out of
    // the result without copying it.
    return std::move(profile).toOptional();
}

// A notice and no refusal: sendProfile() goes on to send these values unchanged. The numbers are
// in wire units, as are the limits beside them.
void nameOutOfRangeValues(const Profile &profile)
{
    for (const Parameter *parameter : profile.outOfWindowRange())
        std::fprintf(stderr,
                     "gimbal-cli: restoring %s = %d, outside the window's range (%d to %d); the "
                     "controller held it before\n",
                     parameter->wireName, profile.wireValues[parameter->reportPosition],
                     parameter->wireMinimum(), parameter->wireMaximum());
}

// Sends every value of the profile, verifies them and, with --write, writes them to flash.
int sendProfile(Context &context, const Reading &reading, const Profile &profile,
                const QString &sourceName)
{
    nameOutOfRangeValues(profile);
    // Holds an entry for each row of the parameter table, equal values included, so the outcome
    // does not depend on the earlier report being up to date.
    QList<Profiles::ValueChange> every;
    for (const Parameter &parameter : parameterTable()) {
        const int position = parameter.reportPosition;
        every.append({position, reading.values()[position], profile.wireValues[position]});
    }
    // Used for the wording alone; it does not narrow down what is sent.
    const QStringList changed = differences(reading.values(), profile.wireValues);
    // Gives, for example, "the values of a.json (changed: name: 3 -> 5)". Both arguments go into
    // one arg() call, so a "%2" within a file name is not taken for a placeholder.
    const QString sent =
        QStringLiteral("the values of %1 (%2)")
            .arg(sourceName, changed.isEmpty() ? QStringLiteral("the same as before")
                                               : QStringLiteral("changed: ") +
                                                     changed.join(QStringLiteral(", ")));
    if (const int verified = sendAndVerify(*reading.controller, context, every, {sent});
        verified != Success)
        return verified;
    // Printed before the flash step, so that if the write fails the output still shows that the
    // values reached working memory.
    std::printf("loaded and verified\n");
    if (context.isSet("write")) {
        if (const int written = writeToFlash(*reading.controller, context); written != Success)
            return written;
        std::printf("written to flash\n");
    }
    return Success;
}

// What changed against the next older entry on the same port, as "name: from -> to".
QString changesAgainstOlder(const QList<HistoryEntry> &entries, qsizetype index)
{
    const HistoryEntry &entry = entries.at(index);
    // Entries are listed newest first, so the search runs forward from the next index. With port A
    // at 0, B at 1 and A at 2, entry 0 is compared with entry 2.
    for (qsizetype older = index + 1; older < entries.size(); ++older) {
        // The time is tested besides the place in the list: an entry further down but dated later
        // than this one is no predecessor.
        if (entries.at(older).port == entry.port && entries.at(older).time <= entry.time) {
            const QStringList lines = differences(entries.at(older).values, entry.values);
            return lines.isEmpty() ? QStringLiteral("no change") : lines.join(QStringLiteral(", "));
        }
    }
    return QStringLiteral("first on this port");
}

// What keeps an entry from being the newest or from being restored, for its line.
QString entryRemarks(const HistoryEntry &entry, const QDateTime &now)
{
    // Each remark brings its own "; " in front, so the result can be put straight behind the
    // column of changes, and an entry without remarks adds nothing.
    QString remarks;
    if (entry.isDatedInFuture(now))
        remarks += QStringLiteral("; dated in the future");
    if (const QString unusable = entry.unusableReason(); !unusable.isEmpty())
        remarks += QStringLiteral("; unusable: ") + unusable;
    // Last: a note is one line without tabs, so the columns before it stay where they are.
    if (!entry.note.isEmpty())
        remarks += QStringLiteral("; note: ") + entry.note;
    return remarks;
}

void printCsv(const HistoryStore::Listing &listing)
{
    // UTF-8 whatever the system's code page: spreadsheets and scripts read it as such.
    QString table = HistoryCsv::header();
    for (const HistoryEntry &entry : listing.entries)
        table += HistoryCsv::row(entry);
    // The length must come from the converted bytes and not from the string: "ü" is one QChar but
    // two bytes in UTF-8, and counting characters would cut off the end of the table.
    const QByteArray bytes = table.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

// history --note ID TEXT: a note for one entry, or none for an empty TEXT.
int noteEntry(Context &context)
{
    if (context.arguments.size() != 2 || context.isSet("json") || context.isSet("csv"))
        return complain(UsageError, QStringLiteral("history --note needs exactly an entry's ID "
                                                   "and the TEXT (\"\" removes the note), and "
                                                   "no --json or --csv"));
    const QString &id = context.arguments.at(0);
    // Trimmed before the checks, so a text of blanks counts as empty and removes the note.
    const QString text = context.arguments.at(1).trimmed();
    // Checked before the store is opened, which keeps the promise that the entry is unchanged.
    if (const QString problem = HistoryEntry::noteProblem(text); !problem.isEmpty())
        return complain(UsageError, problem + QStringLiteral("; the entry is unchanged"));
    HistoryStore store;
    if (const Failure failed = store.setNote(id, text))
        return complain(exitCodeFor(failed), failed.detail);
    if (text.isEmpty())
        std::printf("history entry %s has no note\n", qPrintable(id));
    else
        std::printf("history entry %s noted: %s\n", qPrintable(id), qPrintable(text));
    return Success;
}

// `number` is the place in this listing, from 1, and shifts when a newer entry arrives; `id` stays
// with the entry. The time is given to the millisecond, finer than in the plain listing, and
// `unusable` is null when there is no reason.
QJsonObject entryJson(const HistoryEntry &entry, qsizetype number, const QDateTime &now)
{
    QJsonObject parameters;
    for (const Parameter &parameter : parameterTable())
        parameters.insert(QLatin1StringView(parameter.wireName),
                          entry.values[parameter.reportPosition]);
    const QString unusable = entry.unusableReason();
    return {{QStringLiteral("number"), number},
            {QStringLiteral("id"), entry.id},
            {QStringLiteral("time"), entry.time.toString(Qt::ISODateWithMs)},
            {QStringLiteral("port"), entry.port},
            {QStringLiteral("origin"), HistoryEntry::originKey(entry.origin)},
            {QStringLiteral("note"), entry.note},
            {QStringLiteral("datedInFuture"), entry.isDatedInFuture(now)},
            {QStringLiteral("unusable"), unusable.isEmpty() ? QJsonValue() : unusable},
            {QStringLiteral("parameters"), parameters}};
}

// The entry an argument of restore names: its id, or its number in the listing.
Result<HistoryEntry> chosenEntry(const QString &argument)
{
    const HistoryStore store;
    // The id is tried first, so a text that has the form of an id is not read as a number.
    if (HistoryStore::isEntryId(argument))
        return store.entry(argument);
    bool isNumber = false;
    const qsizetype number = argument.toLongLong(&isNumber);
    // Catches words, 0 and negative numbers, and also numbers too large for 64 bits, for which
    // toLongLong() clears the flag.
    if (!isNumber || number < 1) {
        return Failure(Failure::Kind::BadArgument,
                       QStringLiteral("restore needs exactly one entry, its ID or its NUMBER as "
                                      "history lists them (1 is the newest)"));
    }
    const HistoryStore::Listing listing = store.list();
    // With 5 entries, 5 is accepted and becomes index 4 below, while 6 is refused here; an empty
    // history refuses every number.
    if (number > listing.entries.size()) {
        // translate() fills in %n with the number of entries and leaves %1 for the arg() that
        // follows.
        return Failure(Failure::Kind::NoSuchEntry,
                       QCoreApplication::translate("gimbal-cli",
                                                   "the history has no entry %1 (it has "
                                                   "%n)",
                                                   nullptr, int(listing.entries.size()))
                           .arg(number));
    }
    return listing.entries.at(number - 1);
}

QString entryName(const HistoryEntry &entry)
{
    return QStringLiteral("history entry %1 (%2 on %3)")
        .arg(entry.id, entry.time.toString(Qt::ISODate), entry.port);
}

} // namespace

namespace Commands {

// Only notes the file name, so that an interruption before the file is written can say which file
// was meant.
int checkSave(Context &context)
{
    context.progress.willSave(context.arguments.first());
    return Success;
}

int save(Context &context, const Reading &reading)
{
    const QString fileName = context.arguments.first();
    // Dereferences the reply, so this command must run with a report at hand. `interrupted` is
    // passed as a function, letting the save ask during its work whether to stop.
    if (const Failure failed = ProfileUse::saveReport(fileName, *reading.reply, interrupted))
        return fileFailure(failed, QStringLiteral("cannot save: %1; the old file is unchanged"));
    context.progress.fileSaved(fileName);
    return Success;
}

// Reads the file into context.profile, which load() and diff() dereference without a test; any
// other code than Success must therefore end the command before they run.
int checkProfileFile(Context &context)
{
    int exitCode = Success;
    context.profileSource = context.arguments.first();
    context.profile = loadProfile(context.profileSource, &exitCode);
    return exitCode;
}

int load(Context &context, const Reading &reading)
{
    const QString &fileName = context.profileSource;
    QString backupName;
    // The backup holds the values read just now and must exist before the first value is sent, as
    // sending overwrites them in the controller. "-" is no usable base for a file name, so a
    // profile from standard input has its backup named after "stdin".
    if (const Failure failed = ProfileFile::createBackup(
            fileName == QLatin1StringView("-") ? QStringLiteral("stdin") : fileName,
            QDateTime::currentDateTimeUtc(), Profile::fromController(reading.values()).toJson(),
            interrupted, &backupName))
        return complain(exitCodeFor(failed), QStringLiteral("cannot keep a backup: %1; nothing "
                                                            "was sent")
                                                 .arg(failed.detail));
    context.progress.backupKept(backupName);
    std::printf("previous values kept in %s\n", qPrintable(backupName));
    // Puts the backup's name out before the sending starts, so that it is known even if the
    // program is then killed.
    std::fflush(stdout);
    return sendProfile(context, reading, *context.profile, fileName);
}

// As diff(1): 0 the same, 1 different (or not comparable: the report is not whole numbers),
// 2 trouble.
int diff(Context &context, const Reading &reading)
{
    const QStringList lines = differences(reading.values(), context.profile->wireValues);
    if (lines.isEmpty()) {
        std::printf("no differences\n");
        return Success;
    }
    // The left value is the controller's, the right one the file's: "5 -> 7" means that loading
    // the file would change 5 to 7.
    std::printf("controller -> file\n%s\n", qPrintable(lines.join(u'\n')));
    return Different;
}

// Lists the history, newest first, each entry by its id and numbered from 1 for restore.
int history(Context &context, const Reading &)
{
    // Handled first because --note is the one form that takes arguments, which the next check
    // refuses.
    if (context.isSet("note"))
        return noteEntry(context);
    if (!context.arguments.isEmpty())
        return complain(UsageError,
                        QStringLiteral("history takes arguments only with --note: history --note "
                                       "ID TEXT"));
    if (context.isSet("json") && context.isSet("csv"))
        return complain(UsageError, QStringLiteral("history takes --json or --csv, not both"));
    const HistoryStore store;
    const HistoryStore::Listing listing = store.list();
    // One moment, from the store's own clock, serves the whole listing, so two entries are not
    // judged "in the future" by different times.
    const QDateTime now = store.currentTime();
    // Remarks about the store go to stderr in all three formats, which keeps JSON and CSV output
    // parseable.
    for (const QString &note : listing.notes)
        std::fprintf(stderr, "gimbal-cli: %s\n", qPrintable(note));
    // On stderr, so that the listing itself reads as before.
    if (const QString limit = HistoryStore::limitNotice(
            HistoryStore::countedEntries(store.entryFilesNewestFirst(), now));
        !limit.isEmpty())
        std::fprintf(stderr, "gimbal-cli: %s\n", qPrintable(limit));
    if (context.isSet("json")) {
        QJsonArray entries;
        for (qsizetype i = 0; i < listing.entries.size(); ++i)
            entries.append(entryJson(listing.entries.at(i), i + 1, now));
        std::printf("%s", QJsonDocument(entries).toJson().constData());
        return Success;
    }
    if (context.isSet("csv")) {
        printCsv(listing);
        return Success;
    }
    for (qsizetype i = 0; i < listing.entries.size(); ++i) {
        const HistoryEntry &entry = listing.entries.at(i);
        // The cast matches %lld on platforms where qsizetype is narrower. The last two texts have
        // no tab between them: the remarks extend the column of changes.
        std::printf("%lld\t%s\t%s\t%s\t%s\t%s%s\n", static_cast<long long>(i + 1),
                    qPrintable(entry.id), qPrintable(entry.time.toString(Qt::ISODate)),
                    qPrintable(entry.port), qPrintable(HistoryEntry::originKey(entry.origin)),
                    qPrintable(changesAgainstOlder(listing.entries, i)),
                    qPrintable(entryRemarks(entry, now)));
    }
    return Success;
}

// Puts an entry of the history back as load puts back a file; the history keeps what the
// controller held before, as load keeps a backup file. The entry is named before anything is
// sent: a number counts from the newest, which another program may have added meanwhile.
int checkRestore(Context &context)
{
    const Result<HistoryEntry> entry = chosenEntry(context.arguments.first());
    // A failed choice counts as bad usage whatever its kind, so a missing entry and a malformed
    // argument end with the same exit code.
    if (!entry)
        return complain(UsageError, entry.failure().detail + QStringLiteral("; nothing was sent"));
    // The history lists such entries with their reason, so one can be picked by number; it is
    // refused here, before its values become a profile.
    if (const QString unusable = entry->unusableReason(); !unusable.isEmpty())
        return complain(UsageError, QStringLiteral("%1 cannot be restored: %2; nothing was sent")
                                        .arg(entryName(*entry), unusable));
    // Names the entry by id, time and port, so someone who gave a number can see which one it
    // stood for.
    std::printf("restoring %s\n", qPrintable(entryName(*entry)));
    std::fflush(stdout);
    context.profile = Profile::fromController(entry->values);
    // The profile keeps the time at which the values were recorded and not that of the restore.
    context.profile->saved = entry->time;
    context.profileSource = entryName(*entry);
    return Success;
}

int restore(Context &context, const Reading &reading)
{
    // For this command the history takes the place of load's backup file. If the values just read
    // were not stored there, going on would overwrite them with no copy kept.
    if (!reading.keptInHistory)
        return complain(exitCodeFor(Failure::Kind::HistoryUnavailable),
                        QStringLiteral("cannot keep the controller's values "
                                       "in the history; nothing was sent"));
    std::printf("previous values kept in the history\n");
    std::fflush(stdout);
    const int restored = sendProfile(context, reading, *context.profile, context.profileSource);
    // Said after everything asked for has succeeded, which with --write includes the flash; a
    // failure has made its own complaint by then.
    if (restored == Success)
        std::printf("restored %s\n", qPrintable(context.profileSource));
    return restored;
}

} // namespace Commands

// SPDX-License-Identifier: GPL-3.0-or-later
#include "act.h"

#include "parametertable.h"
#include "simulatedworld.h"

namespace {

// Ties a kind to its word. The one table serves writing, parsing and listing, so a new kind needs
// an entry here, with a word no other entry uses, or its text will not parse back.
struct KindWord
{
    Act::Kind kind;
    const char *word;
};

// The text form's words; a board's act is written "board A <word> <amount>".
constexpr KindWord Words[] = {
    {Act::Kind::Connect, "connect"},
    {Act::Kind::Disconnect, "disconnect"},
    {Act::Kind::Edit, "edit"},
    {Act::Kind::Undo, "undo"},
    {Act::Kind::Redo, "redo"},
    {Act::Kind::Read, "read"},
    {Act::Kind::Write, "write"},
    {Act::Kind::WriteFromEndedConnection, "write-ended"},
    {Act::Kind::Calibrate, "calibrate"},
    {Act::Kind::Apply, "apply"},
    {Act::Kind::Save, "save"},
    {Act::Kind::Revert, "revert"},
    {Act::Kind::Type, "type"},
    {Act::Kind::Hold, "hold"},
    {Act::Kind::ApplyFromEndedConnection, "apply-ended"},
    {Act::Kind::KillWindow, "kill-window"},
    {Act::Kind::CloseWindow, "close-window"},
    {Act::Kind::OpenWindow, "open-window"},
    {Act::Kind::CliRead, "cli-read"},
    {Act::Kind::CliSet, "cli-set"},
    {Act::Kind::CliWrite, "cli-write"},
    {Act::Kind::AnswerLate, "late"},
    {Act::Kind::GoSilent, "silent"},
    {Act::Kind::IgnoreReads, "ignore-reads"},
    {Act::Kind::Garble, "garble"},
    {Act::Kind::Split, "split"},
    {Act::Kind::RestartOnOpen, "restart-on-open"},
    {Act::Kind::SlowAcknowledgements, "slow-acks"},
    {Act::Kind::DropAcknowledgements, "drop-acks"},
    {Act::Kind::Vanish, "vanish"},
    {Act::Kind::PowerDip, "power-dip"},
    {Act::Kind::SwapPorts, "swap-ports"},
    {Act::Kind::Unplug, "unplug"},
    {Act::Kind::PlugIn, "plug-in"},
    {Act::Kind::BootText, "boot-text"},
    {Act::Kind::Echo, "echo"},
    {Act::Kind::Jitter, "jitter"},
    {Act::Kind::WrongNumber, "wrong-number"},
    {Act::Kind::FailFlashWrites, "fail-flash-writes"},
    {Act::Kind::IgnoreValueLines, "ignore-values"},
};

// The kinds whose target is a port; text() writes the port's name for these alone.
bool takesPort(Act::Kind kind)
{
    return kind == Act::Kind::Connect || kind == Act::Kind::CliRead || kind == Act::Kind::CliSet ||
           kind == Act::Kind::CliWrite;
}

// The kinds whose amount is the time of a kill, with a negative amount for none.
bool isCli(Act::Kind kind)
{
    return kind == Act::Kind::CliRead || kind == Act::Kind::CliSet || kind == Act::Kind::CliWrite;
}

// Writes pairs as name=value joined by commas. The position serves as index into the parameter
// table, so it must lie within it.
QString valuesText(const QList<std::pair<int, int>> &values)
{
    QStringList parts;
    for (const auto &[position, wire] : values)
        parts.append(QStringLiteral("%1=%2")
                         .arg(QLatin1StringView(Protocol::parameterTable()[position].wireName))
                         .arg(wire));
    return parts.join(u',');
}

// The way back from valuesText(): the name is looked up and its report position stored. One
// unknown name, a missing '=' or a value that is no whole number makes the entire list null, so a
// partly read list is never returned.
std::optional<QList<std::pair<int, int>>> parseValues(const QString &text)
{
    QList<std::pair<int, int>> values;
    for (const QString &part : text.split(u',')) {
        const QStringList halves = part.split(u'=');
        const Protocol::Parameter *parameter =
            halves.size() == 2 ? Protocol::findParameter(halves.first()) : nullptr;
        bool ok = false;
        const int wire = halves.size() == 2 ? halves.last().toInt(&ok) : 0;
        if (!parameter || !ok)
            return std::nullopt;
        values.append({parameter->reportPosition, wire});
    }
    return values;
}

std::optional<Act::Kind> kindOf(const QString &word)
{
    for (const KindWord &entry : Words)
        if (word == QLatin1StringView(entry.word))
            return entry.kind;
    return std::nullopt;
}

} // namespace

QString Act::kindWord(Kind kind)
{
    for (const KindWord &entry : Words)
        if (entry.kind == kind)
            return QString::fromLatin1(entry.word);
    // For a kind without an entry in the table; no entry has this word, so parse() refuses it.
    return QStringLiteral("?");
}

// In the table's order, and only what the table lists.
QList<Act::Kind> Act::allKinds()
{
    QList<Kind> kinds;
    for (const KindWord &entry : Words)
        kinds.append(entry.kind);
    return kinds;
}

// Writes only the fields that matter to the kind, in a form parse() takes apart again from the
// end: the pause comes last, after "then".
QString Act::text() const
{
    QStringList words;
    if (isBoards()) {
        // Target 0 is written as A and 1 as B, and the amount is always given: target 0 with
        // AnswerLate and 6500 becomes "board A late 6500".
        words << QStringLiteral("board") << QString(QChar(u'A' + target)) << kindWord(kind)
              << QString::number(amount);
    } else {
        words << kindWord(kind);
        if (takesPort(kind))
            words << SimulatedWorld::portNames().value(target);
        if (!values.isEmpty())
            words << valuesText(values);
        // A kill at 0 is a real one and is written; only a negative amount is left out.
        if (isCli(kind) && amount >= 0)
            words << QStringLiteral("kill=%1").arg(amount);
    }
    words << QStringLiteral("then")
          << (pauseMs == UntilQuiet ? QStringLiteral("quiet")
                                    : QStringLiteral("%1ms").arg(pauseMs));
    return words.join(u' ');
}

// Strips the pause from the end first, then reads the rest as a board's act or as one of the
// others. Whatever does not fit gives null instead of a guess.
std::optional<Act> Act::parse(const QString &line)
{
    QStringList words = line.simplified().split(u' ', Qt::SkipEmptyParts);
    // The shortest act is a kind, "then" and a pause, as in "undo then quiet".
    if (words.size() < 3 || words.at(words.size() - 2) != QLatin1StringView("then"))
        return std::nullopt;
    Act act;
    const QString pause = words.takeLast();
    words.removeLast();
    bool ok = true;
    if (pause == QLatin1StringView("quiet"))
        act.pauseMs = UntilQuiet;
    else if (pause.endsWith(QLatin1StringView("ms")))
        act.pauseMs = pause.chopped(2).toInt(&ok);
    else
        ok = false;
    if (!ok)
        return std::nullopt;
    if (words.first() == QLatin1StringView("board")) {
        // With the pause gone exactly four words must remain: board, letter, kind and amount.
        const std::optional<Kind> kind = words.size() == 4 ? kindOf(words.at(2)) : std::nullopt;
        if (!kind || words.at(1).size() != 1)
            return std::nullopt;
        act.kind = *kind;
        act.target = words.at(1).at(0).unicode() - u'A';
        act.amount = words.at(3).toInt(&ok);
        // The letter less 'A' must be 0 or 1, and the kind must be a board's: "board A connect 0"
        // is refused here.
        return ok && act.isBoards() && (act.target == 0 || act.target == 1) ? std::optional(act)
                                                                            : std::nullopt;
    }
    const std::optional<Kind> kind = kindOf(words.takeFirst());
    if (!kind)
        return std::nullopt;
    act.kind = *kind;
    // A board's kind without the leading "board" has no target, so it is refused.
    if (act.isBoards())
        return std::nullopt;
    // Without a "kill=" word a gimbal-cli act must end up with -1, since 0 would mean a kill at
    // once.
    act.amount = isCli(*kind) ? -1 : 0;
    // The remaining words are told apart by their form, not by their place.
    for (const QString &word : words) {
        // Tested before the plain '=', which this word contains too and which would send it to
        // parseValues() as a parameter.
        if (word.startsWith(QLatin1StringView("kill="))) {
            act.amount = word.mid(5).toInt(&ok);
        } else if (word.contains(u'=')) {
            const auto values = parseValues(word);
            if (!values)
                return std::nullopt;
            act.values = *values;
        } else {
            // Any other word has to be a known port; indexOf() gives -1 for an unknown one, which
            // fails the act.
            act.target = int(SimulatedWorld::portNames().indexOf(word));
            ok = act.target >= 0;
        }
        if (!ok)
            return std::nullopt;
    }
    return act;
}

// Joins the lines without a final line break; split at the breaks, they can go back through
// parseSequence().
QString sequenceText(const ActSequence &acts)
{
    QStringList lines;
    for (const Act &act : acts)
        lines.append(act.text());
    return lines.join(u'\n');
}

// All or nothing: the first line that does not parse ends the reading, and the acts before it are
// dropped, so that a shortened sequence is not replayed as if it were whole.
std::optional<ActSequence> parseSequence(const QStringList &lines, QString *error)
{
    ActSequence acts;
    for (const QString &line : lines) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u'#'))
            continue;
        const std::optional<Act> act = Act::parse(trimmed);
        if (!act) {
            // The caller may pass no place for the message; the null result alone then tells of
            // the failure.
            if (error)
                *error = QStringLiteral("not an act: %1").arg(trimmed);
            return std::nullopt;
        }
        acts.append(*act);
    }
    return acts;
}

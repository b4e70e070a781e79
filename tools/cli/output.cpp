// SPDX-License-Identifier: GPL-3.0-or-later
#include "output.h"

#include "interruptwatch.h"
#include "parameterhelp.h"
#include "portdescription.h"
#include "valuedifferences.h"

#include <cstdio>

using namespace Protocol;

ExitCode exitCodeFor(const Failure &failure, ExitConvention convention)
{
    using Kind = Failure::Kind;
    if (!failure)
        return Success;
    // Decided before the switch, so diff never gives 1 for a port that fails: only a report that
    // is corrupted or not whole gives 1, and other failures give 2.
    if (convention == ExitConvention::Diff)
        return failure.kind == Kind::Corrupted || failure.kind == Kind::NotWhole ? Different
                                                                                 : UsageError;
    switch (failure.kind) {
    // What the user named is no file or no profile to use: nothing was sent.
    case Kind::FileRefused:
    case Kind::ProfileUnreadable:
    case Kind::ProfileInvalid:
        return UsageError;
    // Everything else, a cancelled command included, counts as a failure of the port or the
    // controller.
    default:
        return ControllerFailure;
    }
}

// Gives the code back even when it prints nothing, so a command can end with "return
// complain(...)".
int complain(ExitCode code, const QString &message)
{
    // After an interruption, what the command left behind is said once, in its place.
    if (InterruptWatch::pendingSignal() == 0)
        std::fprintf(stderr, "gimbal-cli: %s\n", qPrintable(message));
    return code;
}

int printAndSucceed(const QString &text)
{
    std::fputs(qPrintable(text), stdout);
    return Success;
}

// The wire value is converted to the box's unit first and then printed with as many decimals as
// the box has. QString::number() ignores the user's locale, so the decimal separator is a point.
QString shownValue(const Parameter &parameter, qint32 wire)
{
    const double box = shownBoxValue(parameter, toBoxValue(parameter, wire));
    return QString::number(box, 'f', parameter.boxDecimals());
}

void printParameters(const WireValues &values)
{
    std::printf("%-18s %8s %8s\n", "parameter", "window", "wire");
    for (const Parameter &parameter : parameterTable())
        std::printf("%-18s %8s %8d\n", parameter.wireName,
                    qPrintable(shownValue(parameter, values[parameter.reportPosition])),
                    values[parameter.reportPosition]);
}

QStringList differences(const WireValues &from, const WireValues &to)
{
    QStringList lines;
    // The position of a change indexes the table directly, so the table must stay in report order.
    for (const Profiles::ValueChange &change : Profiles::differences(from, to))
        lines.append(QStringLiteral("%1: %2 -> %3")
                         .arg(QLatin1StringView(parameterTable()[change.position].wireName))
                         .arg(change.from)
                         .arg(change.to));
    return lines;
}

// Cuts the text to a bounded length, and gives "-" when nothing is left, so a column is never
// empty.
QString listed(const QString &text)
{
    const QString safe = displaySafe(text, 120);
    return safe.isEmpty() ? QStringLiteral("-") : safe;
}

void printExplanation(const Parameter &parameter)
{
    std::printf("%s (%s)\n", parameter.wireName, parameter.spokenName);
    // The help text may have several lines; each is indented, so that only the parameter's name
    // starts at the margin.
    for (const QString &line : parameterHelp(parameter).split(u'\n'))
        std::printf("    %s\n", qPrintable(line));
}

void printExplanations()
{
    for (const Parameter &parameter : parameterTable()) {
        std::printf("\n");
        printExplanation(parameter);
    }
}

int corruptedReport(const Reply &reply, ExitConvention convention)
{
    QStringList parts;
    // Each bad word is quoted as it arrived, next to the parameter whose place it took. value()
    // gives an empty text when the report has no word at that position.
    for (const int position : reply.corruptedParts)
        parts.append(QStringLiteral("%1 ('%2')")
                         .arg(QLatin1StringView(parameterTable()[position].wireName),
                              reply.reportParts.value(position)));
    return complain(exitCodeFor(Failure::Kind::Corrupted, convention),
                    QStringLiteral("the controller's report is corrupted (line noise, baud rate?): "
                                   "%1 is no value it holds; nothing was written or sent")
                        .arg(parts.join(QStringLiteral(", "))));
}

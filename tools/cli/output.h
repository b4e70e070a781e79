// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "conversation.h"
#include "failure.h"
#include "parametertable.h"

#include <QString>
#include <QStringList>

// What gimbal-cli prints: its exit codes, its complaints and the tables of values.
enum ExitCode
{
    Success = 0,
    ControllerFailure = 1,
    UsageError = 2,
    // diff only: the controller and the file differ.
    Different = 1
};

// How a failure becomes an exit code: as most commands end, or as diff(1) ends (1 when the
// two cannot be compared, 2 for any other trouble).
enum class ExitConvention
{
    Command,
    Diff
};

// The one place where a failure gets its exit code.
ExitCode exitCodeFor(const Failure &failure, ExitConvention convention = ExitConvention::Command);

// Says what went wrong on stderr and gives `code` back.
int complain(ExitCode code, const QString &message);
int printAndSucceed(const QString &text);

// A value as the window's box shows it, in the C locale.
QString shownValue(const Protocol::Parameter &parameter, qint32 wire);
void printParameters(const Protocol::WireValues &values);
// Lines "name: from -> to" for every parameter that differs; empty when none does.
QStringList differences(const Protocol::WireValues &from, const Protocol::WireValues &to);
// A device's own text on one line of a tab-separated listing.
QString listed(const QString &text);
void printExplanation(const Protocol::Parameter &parameter);
void printExplanations();
// Names the words of a report that no controller sends; nothing is shown or built on it.
int corruptedReport(const Protocol::Reply &reply,
                    ExitConvention convention = ExitConvention::Command);

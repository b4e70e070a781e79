// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "commandcontext.h"
#include "output.h"

// The steps the commands are made of, each saying on stderr what went wrong and giving the
// exit code for it.

// How a command reads the controller before it changes anything.
struct ReadFirst
{
    enum Kind
    {
        Nothing,
        Report,
        // A report that anything is written, sent or compared from: whole numbers only.
        WholeReport
    };
    Kind kind = Nothing;
    // How the report goes into the history.
    HistoryEntry::Origin origin = HistoryEntry::Origin::CliRead;
    // How the exit code follows from a failure of the port or the controller, or from a report
    // that is not whole.
    ExitConvention exits = ExitConvention::Command;
};

// The log is made only once the command line has been accepted and the port is about to open;
// FileSystemError when it cannot be written.
Failure openTrafficLog(Context &context);
// Opens the port and reads the parameters, keeping them in the history. Without values,
// `exitCode` says why.
Reading readController(Context &context, const ReadFirst &how);
// A backup or a profile must hold what the controller said, not what a parser made of it:
// Success, or the exit code of the complaint made.
int checkReportIsWhole(const Reading &reading, ExitConvention exits);
// Every report read goes into the history the window shares. A history that cannot be written
// is said once and changes nothing else.
bool keepInHistory(Context &context, const Protocol::WireValues &values,
                   HistoryEntry::Origin origin);
// What `write` stored in flash goes into the history as such, when `report` is whole numbers.
void keepWritten(Context &context, const std::optional<Protocol::Reply> &report);
// Applies the changes (each new value is sent, also one the controller holds already), then
// checks that the report after them shows them; `shown` is what progress names as sent.
int sendAndVerify(Controller &controller, Context &context,
                  const QList<Profiles::ValueChange> &changes, const QStringList &shown);
// Sends the write to flash and waits until the controller answers a later request: it handles
// lines in order, so the write has been done before the port is closed (closing or reopening
// may restart the board). What that answer shows goes into the history as written to flash.
int writeToFlash(Controller &controller, Context &context);
int flashWriteUnconfirmed(const Failure &failure);

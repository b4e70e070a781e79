// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "historyentry.h"

#include <QString>

// The history as a table for spreadsheets and scripts: a header row, then one row per entry
// (id, time in UTC, port, origin, note, the fifteen wire values by their parameter names).
// Fields are quoted and records end in CRLF as RFC 4180 has it. A text that a spreadsheet would
// take for a formula (it starts with = + - @, a tab or a carriage return), or that starts with '
// itself, gets a ' in front, so a reader that drops one leading ' gets the text back; numbers
// stay numbers.
namespace HistoryCsv {

QString header();
QString row(const HistoryEntry &entry);
QString field(const QString &text);

} // namespace HistoryCsv

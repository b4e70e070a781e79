// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "parametertable.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <initializer_list>
#include <utility>

namespace TestData {

// A controller's report of the simulator's default tuning, as it arrives on the line.
inline const QByteArray standardReport =
    "20000 290 12000 18000 310 10000 120 110 -45 45 -30 30 -300 500 7 100\r\n";
// Its values, and those values with some positions changed.
Protocol::WireValues standardValues();
Protocol::WireValues valuesWith(std::initializer_list<std::pair<int, qint32>> changes);
// A report of `values` as the controller sends it.
QByteArray reportOf(const Protocol::WireValues &values = standardValues());
// The standard report with the words at some positions replaced by any text and another
// marker: for replies a controller should never send.
QByteArray reportWith(const QList<QPair<int, QByteArray>> &words, const QByteArray &marker = "100");
// What the tool sends to ask for the parameters.
inline const QByteArray readRequestBytes = "VMR \nTSM \n";

// The whole file, or nothing when it cannot be read.
QByteArray fileContents(const QString &path);
bool writeFile(const QString &path, const QByteArray &contents);

// A valid profile as a user might write it, every value within the window's ranges.
QByteArray handWrittenProfile();

} // namespace TestData

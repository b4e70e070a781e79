// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAnyStringView>
#include <QByteArray>
#include <QString>

#include <array>

namespace Protocol {

enum class BoxKind
{
    Integer,
    Decimal
};

// One tunable controller parameter: how it travels on the line and how the window shows it.
struct Parameter
{
    const char *wireName;
    // Object name of the window's spin box for this parameter, and what a screen reader calls
    // it (untranslated; translated in the "MainWindow" context).
    const char *boxName;
    const char *spokenName;
    // Where its value travels in a report: the row's place in the table.
    int reportPosition;
    qint32 scale;
    BoxKind boxKind;
    double boxMinimum;
    double boxMaximum;

    bool isDecimal() const { return boxKind == BoxKind::Decimal; }
    int boxDecimals() const { return isDecimal() ? 2 : 0; }
    double boxStep() const { return isDecimal() ? 0.01 : 1.0; }
    QByteArray setParameterPrefix() const;
};

// The rows of the table (protocol/parametertable.cpp checks that they agree).
inline constexpr int ParameterCount = 15;
inline constexpr int DecimalBoxScale = 1000;

// A set of values: one per parameter as it travels on the line, indexed by report position.
using WireValues = std::array<qint32, ParameterCount>;

// Indexed by report position.
const std::array<Parameter, ParameterCount> &parameterTable();
const Parameter *findParameter(QAnyStringView wireName);

qint32 toWireValue(const Parameter &parameter, int boxValue);
qint32 toWireValue(const Parameter &parameter, double boxValue);
// Box value for a wire value; integer parameters truncate toward zero.
double toBoxValue(const Parameter &parameter, double wireValue);
// What a spin box with this parameter's range and decimals shows for a value.
double shownBoxValue(const Parameter &parameter, double boxValue);

} // namespace Protocol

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

// The unit a parameter's range is given in, for its help.
enum class Unit
{
    None,
    Degrees,
    PowerSteps
};

// What a parameter does, for the help made of it (parameterhelp.h). The texts are in the
// "ParameterHelp" translation context.
struct HelpText
{
    // One sentence: what the value does.
    const char *purpose;
    Unit unit;
    // A one-line tuning hint; nullptr where general tuning knowledge gives none.
    const char *hint;
};

// One tunable controller parameter: how it travels on the line, how the window shows it and
// what it does. Everything about a parameter is in its row of the table.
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
    HelpText help;

    bool isDecimal() const { return boxKind == BoxKind::Decimal; }
    int boxDecimals() const { return isDecimal() ? 2 : 0; }
    double boxStep() const { return isDecimal() ? 0.01 : 1.0; }
    QByteArray setParameterPrefix() const;

    // The box's range in wire units: what the window could have sent. A controller may hold
    // more; a profile written by hand and a history entry to restore may not.
    qint32 wireMinimum() const;
    qint32 wireMaximum() const;
    bool inWireRange(double wireValue) const;
    // One step of the box in wire units (10 for an I gain), and the decimals of the scale
    // (3 for 1000): what a value off the box's grid is shown with.
    qint32 wireStep() const;
    int scaleDecimals() const;
    // The box value of a wire value, not cut to the box's decimals.
    double exactBoxValue(qint32 wireValue) const { return double(wireValue) / scale; }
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

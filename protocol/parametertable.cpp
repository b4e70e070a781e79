// SPDX-License-Identifier: GPL-3.0-or-later
#include "parametertable.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace Protocol {

namespace {

struct Names
{
    const char *wire;
    const char *box;
    const char *spoken;
};

constexpr Parameter integerParameter(Names names, qint32 scale, int minimum, int maximum)
{
    return {names.wire, names.box,        names.spoken,    0,
            scale,      BoxKind::Integer, double(minimum), double(maximum)};
}

constexpr Parameter decimalParameter(Names names)
{
    return {names.wire, names.box, names.spoken, 0, DecimalBoxScale, BoxKind::Decimal, 0.0, 99.99};
}

// In report order: a row's place is its report position.
constexpr Parameter rows[] = {
    integerParameter({"gyroPitchKp", "PitchPspinBox", QT_TRANSLATE_NOOP("MainWindow", "Pitch P")},
                     1000, 0, 99),
    decimalParameter(
        {"gyroPitchKi", "PitchIdoubleSpinBox", QT_TRANSLATE_NOOP("MainWindow", "Pitch I")}),
    integerParameter({"gyroPitchKd", "PitchDspinBox", QT_TRANSLATE_NOOP("MainWindow", "Pitch D")},
                     1000, 0, 99),
    integerParameter({"gyroRollKp", "RollPspinBox", QT_TRANSLATE_NOOP("MainWindow", "Roll P")},
                     1000, 0, 99),
    decimalParameter(
        {"gyroRollKi", "RollIdoubleSpinBox", QT_TRANSLATE_NOOP("MainWindow", "Roll I")}),
    integerParameter({"gyroRollKd", "RollDspinBox", QT_TRANSLATE_NOOP("MainWindow", "Roll D")},
                     1000, 0, 99),
    integerParameter(
        {"maxPWMmotorPitch", "PitchPOWERspinBox", QT_TRANSLATE_NOOP("MainWindow", "Pitch power")},
        1, 0, 255),
    integerParameter(
        {"maxPWMmotorRoll", "RollPOWERspinBox", QT_TRANSLATE_NOOP("MainWindow", "Roll power")}, 1,
        0, 255),
    integerParameter(
        {"minRCPitch", "PitchrcminspinBox", QT_TRANSLATE_NOOP("MainWindow", "Pitch RC min")}, 1,
        -100, 100),
    integerParameter(
        {"maxRCPitch", "PitchrcmaxspinBox", QT_TRANSLATE_NOOP("MainWindow", "Pitch RC max")}, 1,
        -100, 100),
    integerParameter(
        {"minRCRoll", "RollrcminspinBox", QT_TRANSLATE_NOOP("MainWindow", "Roll RC min")}, 1, -100,
        100),
    integerParameter(
        {"maxRCRoll", "RollrcmaxspinBox", QT_TRANSLATE_NOOP("MainWindow", "Roll RC max")}, 1, -100,
        100),
    integerParameter({"angleOffsetRoll", "RolloffsetspinBox",
                      QT_TRANSLATE_NOOP("MainWindow", "Roll custom angle")},
                     100, -80, 80),
    integerParameter({"angleOffsetPitch", "PitchoffsetspinBox",
                      QT_TRANSLATE_NOOP("MainWindow", "Pitch custom angle")},
                     100, -80, 80),
    integerParameter(
        {"accTimeConstant", "accspinBox", QT_TRANSLATE_NOOP("MainWindow", "Gyroscope weight")}, 1,
        0, 50),
};

static_assert(std::size(rows) == ParameterCount, "ParameterCount counts the rows of the table");

constexpr std::array<Parameter, ParameterCount> numberedByOrder()
{
    std::array<Parameter, ParameterCount> numbered{};
    for (int position = 0; position < ParameterCount; ++position) {
        numbered[position] = rows[position];
        numbered[position].reportPosition = position;
    }
    return numbered;
}

constexpr std::array<Parameter, ParameterCount> table = numberedByOrder();

qint32 saturateToInt32(double value)
{
    if (!std::isfinite(value))
        return 0;
    constexpr double lowest = std::numeric_limits<qint32>::min();
    constexpr double highest = std::numeric_limits<qint32>::max();
    return static_cast<qint32>(std::llround(std::clamp(value, lowest, highest)));
}

} // namespace

QByteArray Parameter::setParameterPrefix() const
{
    return QByteArrayLiteral("vmp ") + wireName + ' ';
}

const std::array<Parameter, ParameterCount> &parameterTable()
{
    return table;
}

const Parameter *findParameter(QAnyStringView wireName)
{
    for (const Parameter &parameter : table) {
        if (QAnyStringView::compare(wireName, QLatin1StringView(parameter.wireName)) == 0)
            return &parameter;
    }
    return nullptr;
}

qint32 toWireValue(const Parameter &parameter, int boxValue)
{
    return toWireValue(parameter, double(boxValue));
}

qint32 toWireValue(const Parameter &parameter, double boxValue)
{
    // Rounded, not truncated: 2.01 is stored as 2.0099999... and must still go out as 2010.
    if (parameter.isDecimal())
        return saturateToInt32(boxValue * parameter.scale);
    return saturateToInt32(std::trunc(boxValue) * parameter.scale);
}

double toBoxValue(const Parameter &parameter, double wireValue)
{
    if (parameter.isDecimal())
        return wireValue / parameter.scale;
    return std::trunc(wireValue / parameter.scale);
}

double shownBoxValue(const Parameter &parameter, double boxValue)
{
    const double rounded =
        parameter.isDecimal() ? std::round(boxValue * 100.0) / 100.0 : std::trunc(boxValue);
    return std::clamp(rounded, parameter.boxMinimum, parameter.boxMaximum);
}

} // namespace Protocol

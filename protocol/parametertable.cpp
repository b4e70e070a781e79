// SPDX-License-Identifier: GPL-3.0-or-later
#include "parametertable.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Protocol {

namespace {

struct Names
{
    const char *wire;
    const char *box;
    const char *spoken;
};

constexpr Parameter integerParameter(Names names, int position, qint32 scale, int minimum,
                                     int maximum, qint32 ParameterSet::*field)
{
    return {names.wire,       names.box,       names.spoken,    position, scale,
            BoxKind::Integer, double(minimum), double(maximum), field,    nullptr};
}

constexpr Parameter decimalParameter(Names names, int position, double ParameterSet::*field)
{
    return {names.wire,       names.box, names.spoken, position, DecimalBoxScale,
            BoxKind::Decimal, 0.0,       99.99,        nullptr,  field};
}

constexpr std::array<Parameter, ParameterCount> table = {{
    integerParameter({"gyroPitchKp", "PitchPspinBox", QT_TRANSLATE_NOOP("MainWindow", "Pitch P")},
                     0, 1000, 0, 99, &ParameterSet::gyroPitchKp),
    decimalParameter(
        {"gyroPitchKi", "PitchIdoubleSpinBox", QT_TRANSLATE_NOOP("MainWindow", "Pitch I")}, 1,
        &ParameterSet::gyroPitchKi),
    integerParameter({"gyroPitchKd", "PitchDspinBox", QT_TRANSLATE_NOOP("MainWindow", "Pitch D")},
                     2, 1000, 0, 99, &ParameterSet::gyroPitchKd),
    integerParameter({"gyroRollKp", "RollPspinBox", QT_TRANSLATE_NOOP("MainWindow", "Roll P")}, 3,
                     1000, 0, 99, &ParameterSet::gyroRollKp),
    decimalParameter(
        {"gyroRollKi", "RollIdoubleSpinBox", QT_TRANSLATE_NOOP("MainWindow", "Roll I")}, 4,
        &ParameterSet::gyroRollKi),
    integerParameter({"gyroRollKd", "RollDspinBox", QT_TRANSLATE_NOOP("MainWindow", "Roll D")}, 5,
                     1000, 0, 99, &ParameterSet::gyroRollKd),
    integerParameter(
        {"maxPWMmotorPitch", "PitchPOWERspinBox", QT_TRANSLATE_NOOP("MainWindow", "Pitch power")},
        6, 1, 0, 255, &ParameterSet::maxPWMmotorPitch),
    integerParameter(
        {"maxPWMmotorRoll", "RollPOWERspinBox", QT_TRANSLATE_NOOP("MainWindow", "Roll power")}, 7,
        1, 0, 255, &ParameterSet::maxPWMmotorRoll),
    integerParameter(
        {"minRCPitch", "PitchrcminspinBox", QT_TRANSLATE_NOOP("MainWindow", "Pitch RC min")}, 8, 1,
        -100, 100, &ParameterSet::minRCPitch),
    integerParameter(
        {"maxRCPitch", "PitchrcmaxspinBox", QT_TRANSLATE_NOOP("MainWindow", "Pitch RC max")}, 9, 1,
        -100, 100, &ParameterSet::maxRCPitch),
    integerParameter(
        {"minRCRoll", "RollrcminspinBox", QT_TRANSLATE_NOOP("MainWindow", "Roll RC min")}, 10, 1,
        -100, 100, &ParameterSet::minRCRoll),
    integerParameter(
        {"maxRCRoll", "RollrcmaxspinBox", QT_TRANSLATE_NOOP("MainWindow", "Roll RC max")}, 11, 1,
        -100, 100, &ParameterSet::maxRCRoll),
    integerParameter({"angleOffsetRoll", "RolloffsetspinBox",
                      QT_TRANSLATE_NOOP("MainWindow", "Roll custom angle")},
                     12, 100, -80, 80, &ParameterSet::angleOffsetRoll),
    integerParameter({"angleOffsetPitch", "PitchoffsetspinBox",
                      QT_TRANSLATE_NOOP("MainWindow", "Pitch custom angle")},
                     13, 100, -80, 80, &ParameterSet::angleOffsetPitch),
    integerParameter(
        {"accTimeConstant", "accspinBox", QT_TRANSLATE_NOOP("MainWindow", "Gyroscope weight")}, 14,
        1, 0, 50, &ParameterSet::accTimeConstant),
}};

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

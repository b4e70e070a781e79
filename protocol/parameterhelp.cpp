// SPDX-License-Identifier: GPL-3.0-or-later
#include "parameterhelp.h"

#include <QCoreApplication>
#include <QStringList>

namespace Protocol {

namespace {

enum class Unit
{
    None,
    Degrees,
    PowerSteps
};

struct Help
{
    const char *purpose;
    Unit unit;
    const char *hint;
};

const char *const proportionalHint = QT_TRANSLATE_NOOP(
    "ParameterHelp",
    "Tuning: raise P until the axis starts to oscillate, then back it off a little.");
const char *const integralHint =
    QT_TRANSLATE_NOOP("ParameterHelp", "Tuning: I corrects slow drift away from the held angle; "
                                       "too much makes the camera sway slowly.");
const char *const derivativeHint = QT_TRANSLATE_NOOP(
    "ParameterHelp", "Tuning: D damps oscillation; too much makes the motor buzz or vibrate.");
const char *const powerHint =
    QT_TRANSLATE_NOOP("ParameterHelp", "Tuning: use the least power that holds the camera steady; "
                                       "too much heats the motors.");
const char *const rcHint = QT_TRANSLATE_NOOP(
    "ParameterHelp", "Tuning: min and max set how far the stick can turn the camera; "
                     "a narrower range gives finer control.");
const char *const angleHint = QT_TRANSLATE_NOOP(
    "ParameterHelp", "Tuning: use it to level a camera that sits slightly tilted on its mount.");
const char *const weightHint = QT_TRANSLATE_NOOP(
    "ParameterHelp",
    "Tuning: higher values ride out a vehicle's accelerations better but correct drift "
    "more slowly; lower values correct drift sooner but let accelerations tilt the camera.");

// Indexed by report position, as the parameter table.
const Help helpTable[ParameterCount] = {
    {QT_TRANSLATE_NOOP(
         "ParameterHelp",
         "How strongly the pitch motor pushes the camera back when it tips away from the "
         "pitch angle it holds (proportional gain)."),
     Unit::None, proportionalHint},
    {QT_TRANSLATE_NOOP(
         "ParameterHelp",
         "Corrects a pitch error that lasts, such as a camera that slowly droops (integral "
         "gain)."),
     Unit::None, integralHint},
    {QT_TRANSLATE_NOOP("ParameterHelp",
                       "Brakes the pitch motor as the camera moves, so that it does not overshoot "
                       "(derivative gain)."),
     Unit::None, derivativeHint},
    {QT_TRANSLATE_NOOP(
         "ParameterHelp",
         "How strongly the roll motor pushes the camera back when it tips away from the roll "
         "angle it holds (proportional gain)."),
     Unit::None, proportionalHint},
    {QT_TRANSLATE_NOOP(
         "ParameterHelp",
         "Corrects a roll error that lasts, such as a horizon that slowly tilts (integral "
         "gain)."),
     Unit::None, integralHint},
    {QT_TRANSLATE_NOOP("ParameterHelp",
                       "Brakes the roll motor as the camera moves, so that it does not overshoot "
                       "(derivative gain)."),
     Unit::None, derivativeHint},
    {QT_TRANSLATE_NOOP("ParameterHelp", "The most power the controller gives the pitch motor."),
     Unit::PowerSteps, powerHint},
    {QT_TRANSLATE_NOOP("ParameterHelp", "The most power the controller gives the roll motor."),
     Unit::PowerSteps, powerHint},
    {QT_TRANSLATE_NOOP(
         "ParameterHelp",
         "The pitch angle the camera turns to when the pitch RC input is at its lowest."),
     Unit::Degrees, rcHint},
    {QT_TRANSLATE_NOOP(
         "ParameterHelp",
         "The pitch angle the camera turns to when the pitch RC input is at its highest."),
     Unit::Degrees, rcHint},
    {QT_TRANSLATE_NOOP(
         "ParameterHelp",
         "The roll angle the camera turns to when the roll RC input is at its lowest."),
     Unit::Degrees, rcHint},
    {QT_TRANSLATE_NOOP(
         "ParameterHelp",
         "The roll angle the camera turns to when the roll RC input is at its highest."),
     Unit::Degrees, rcHint},
    {QT_TRANSLATE_NOOP(
         "ParameterHelp",
         "The roll angle the controller holds instead of level; 0 holds the horizon level."),
     Unit::Degrees, angleHint},
    {QT_TRANSLATE_NOOP("ParameterHelp",
                       "The pitch angle the controller holds instead of level; 0 points the camera "
                       "straight ahead."),
     Unit::Degrees, angleHint},
    {QT_TRANSLATE_NOOP(
         "ParameterHelp",
         "How long the controller trusts the gyroscope before the accelerometer pulls the "
         "angle back to the true horizon; higher values trust the gyroscope longer."),
     Unit::None, weightHint},
};

QString translated(const char *text)
{
    return QCoreApplication::translate("ParameterHelp", text);
}

QString boxNumber(const Parameter &parameter, double value)
{
    return QString::number(value, 'f', parameter.boxDecimals());
}

} // namespace

QString parameterPurpose(const Parameter &parameter)
{
    return translated(helpTable[parameter.reportPosition].purpose);
}

QString parameterRange(const Parameter &parameter)
{
    const QString minimum = boxNumber(parameter, parameter.boxMinimum);
    const QString maximum = boxNumber(parameter, parameter.boxMaximum);
    const QString step = boxNumber(parameter, parameter.boxStep());
    switch (helpTable[parameter.reportPosition].unit) {
    case Unit::Degrees:
        return QCoreApplication::translate("ParameterHelp",
                                           "Range %1 to %2 degrees, in steps of %3 degree.")
            .arg(minimum, maximum, step);
    case Unit::PowerSteps:
        return QCoreApplication::translate("ParameterHelp",
                                           "Range %1 to %2, in steps of %3; %2 is full power.")
            .arg(minimum, maximum, step);
    case Unit::None:
        break;
    }
    return QCoreApplication::translate("ParameterHelp", "Range %1 to %2, in steps of %3; no unit.")
        .arg(minimum, maximum, step);
}

QString parameterWireForm(const Parameter &parameter)
{
    const QString wireName = QString::fromLatin1(parameter.wireName);
    if (parameter.scale == 1)
        return QCoreApplication::translate("ParameterHelp",
                                           "Sent to the controller as %1 = the value.")
            .arg(wireName);
    return QCoreApplication::translate("ParameterHelp",
                                       "Sent to the controller as %1 = the value \u00d7 %2.")
        .arg(wireName)
        .arg(parameter.scale);
}

QString parameterTuningHint(const Parameter &parameter)
{
    const char *hint = helpTable[parameter.reportPosition].hint;
    return hint ? translated(hint) : QString();
}

QString parameterHelp(const Parameter &parameter)
{
    QStringList lines{parameterPurpose(parameter), parameterRange(parameter),
                      parameterWireForm(parameter)};
    if (const QString hint = parameterTuningHint(parameter); !hint.isEmpty())
        lines.append(hint);
    return lines.join(QLatin1Char('\n'));
}

} // namespace Protocol

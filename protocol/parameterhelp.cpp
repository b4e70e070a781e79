// SPDX-License-Identifier: GPL-3.0-or-later
#include "parameterhelp.h"

#include <QCoreApplication>
#include <QStringList>

namespace Protocol {

namespace {

// Composes the help text of a parameter from its table row. parameterHelp joins purpose, range,
// wire form and, where there is one, the hint; each part can also be asked for alone. Table texts
// pass through `translated`, while sentences built here are literals in the translate calls, where
// Qt's extraction tool can find them.
QString translated(const char *text)
{
    return QCoreApplication::translate("ParameterHelp", text);
}

QString boxNumber(const Parameter &parameter, double value)
{
    // The box's own decimals keep the text in step with it: a decimal step reads 0.01, an integer
    // one 1.
    return QString::number(value, 'f', parameter.boxDecimals());
}

} // namespace

QString parameterPurpose(const Parameter &parameter)
{
    return translated(parameter.help.purpose);
}

QString parameterRange(const Parameter &parameter)
{
    const QString minimum = boxNumber(parameter, parameter.boxMinimum);
    const QString maximum = boxNumber(parameter, parameter.boxMaximum);
    const QString step = boxNumber(parameter, parameter.boxStep());
    switch (parameter.help.unit) {
    case Unit::Degrees:
        return QCoreApplication::translate("ParameterHelp",
                                           "Range %1 to %2 degrees, in steps of %3 degree.")
            .arg(minimum, maximum, step);
    case Unit::PowerSteps:
        // %2 occurs twice, and arg fills both places: a maximum of 255 is also named as full
        // power.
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
    // For gyroRollKp, with scale 1000, this ends in "gyroRollKp = the value × 1000."
    return QCoreApplication::translate("ParameterHelp",
                                       "Sent to the controller as %1 = the value \u00d7 %2.")
        .arg(wireName)
        .arg(parameter.scale);
}

QString parameterTuningHint(const Parameter &parameter)
{
    const char *hint = parameter.help.hint;
    // A row may have a null hint, which becomes an empty string here instead of reaching
    // translate.
    return hint ? translated(hint) : QString();
}

QString parameterHelp(const Parameter &parameter)
{
    QStringList lines{parameterPurpose(parameter), parameterRange(parameter),
                      parameterWireForm(parameter)};
    // An empty hint is left out, so the joined text does not end in a blank line.
    if (const QString hint = parameterTuningHint(parameter); !hint.isEmpty())
        lines.append(hint);
    return lines.join(QLatin1Char('\n'));
}

} // namespace Protocol

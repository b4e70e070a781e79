// SPDX-License-Identifier: GPL-3.0-or-later
#include "boxvalueparser.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

using namespace Protocol;

namespace {

// Turns a NAME=VALUE argument into a table parameter and its wire value. The checks run in order:
// the form, the name, the way the number is written, then its range. The first that fails returns
// a BadArgument failure with a message for the user, so toWireValue is reached only with a value
// inside the box's limits.
Failure badArgument(const QString &why)
{
    return {Failure::Kind::BadArgument, why};
}

} // namespace

Result<ParameterAssignment> parseAssignment(const QString &text)
{
    const qsizetype equals = text.indexOf(u'=');
    // Covers both a missing sign (-1) and an empty name, as in "=5" (0).
    if (equals <= 0) {
        return badArgument(QStringLiteral("'%1' is not NAME=VALUE").arg(text));
    }
    const QString name = text.left(equals);
    // Only the first sign splits, so "X=1=2" leaves "1=2", which the patterns refuse.
    const QString valueText = text.mid(equals + 1);
    const Parameter *parameter = findParameter(name);
    if (!parameter) {
        QStringList names;
        for (const Parameter &known : parameterTable())
            names.append(QLatin1StringView(known.wireName));
        return badArgument(QStringLiteral("'%1' is not a parameter name; the names are: %2")
                               .arg(name, names.join(QStringLiteral(", "))));
    }
    static const QRegularExpression integerPattern(QStringLiteral("^[+-]?[0-9]+$"));
    static const QRegularExpression decimalPattern(QStringLiteral("^[+-]?[0-9]+(\\.[0-9]{1,2})?$"));
    const QRegularExpression &pattern = parameter->isDecimal() ? decimalPattern : integerPattern;
    bool ok = pattern.match(valueText).hasMatch();
    // The C locale keeps the point as decimal sign whatever the user's locale.
    const double value = ok ? QLocale::c().toDouble(valueText, &ok) : 0.0;
    if (!ok) {
        return badArgument(
            parameter->isDecimal()
                ? QStringLiteral("%1 takes a number with at most two decimals, not '%2'")
                      .arg(name, valueText)
                : QStringLiteral("%1 takes a whole number, not '%2'").arg(name, valueText));
    }
    // Both limits are themselves allowed, and are compared in box units, before conversion.
    if (value < parameter->boxMinimum || value > parameter->boxMaximum) {
        return badArgument(QStringLiteral("%1 must lie between %2 and %3, not %4")
                               .arg(name)
                               .arg(parameter->boxMinimum, 0, 'f', parameter->boxDecimals())
                               .arg(parameter->boxMaximum, 0, 'f', parameter->boxDecimals())
                               .arg(valueText));
    }
    return ParameterAssignment{parameter, toWireValue(*parameter, value)};
}

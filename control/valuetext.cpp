// SPDX-License-Identifier: GPL-3.0-or-later
#include "valuetext.h"

#include <QCoreApplication>
#include <QLocale>

using namespace Protocol;

namespace ValueText {

// Spaces that do not break, and a word joiner between characters that may break without a
// space (as Chinese characters do), so that a narrow box wraps between changes only.
QString unbroken(const QString &text)
{
    QString kept;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar character = text.at(i);
        if (character == u' ') {
            kept.append(QChar::Nbsp);
            continue;
        }
        // kept.back() is the last character already written, so the joiner goes only between two
        // Han characters that touch: three in a row become five characters. After a space nothing
        // is added, since the space has become a no-break one.
        if (!kept.isEmpty() && character.script() == QChar::Script_Han &&
            kept.back().script() == QChar::Script_Han)
            kept.append(QChar(0x2060));
        kept.append(character);
    }
    return kept;
}

QString name(const Parameter &parameter)
{
    return QCoreApplication::translate("MainWindow", parameter.spokenName);
}

QString boxText(const Parameter &parameter, qint32 wire)
{
    // A multiple of the wire step fits the decimals of the box; a value between steps takes those
    // of the full scale, so that it is not rounded to a neighbour. With a step of 10, wire 120
    // uses boxDecimals() and 123 uses scaleDecimals().
    const bool onGrid = wire % parameter.wireStep() == 0;
    return QLocale().toString(parameter.exactBoxValue(wire), 'f',
                              onGrid ? parameter.boxDecimals() : parameter.scaleDecimals());
}

bool inBoxRange(const Parameter &parameter, qint32 wire)
{
    return parameter.inWireRange(wire);
}

QString rangeText(const Parameter &parameter)
{
    const int decimals = parameter.boxDecimals();
    return QCoreApplication::translate("ValueText", "from %1 to %2")
        .arg(QLocale().toString(parameter.boxMinimum, 'f', decimals),
             QLocale().toString(parameter.boxMaximum, 'f', decimals));
}

QString changeText(const Profiles::ValueChange &change)
{
    // The position is an index into the parameter table and must lie within it; both values are
    // then written in the units of that one parameter.
    const Parameter &parameter = parameterTable()[change.position];
    return QCoreApplication::translate("ValueText", "%1 %2 → %3")
        .arg(name(parameter), boxText(parameter, change.from), boxText(parameter, change.to));
}

QString changeList(const QList<Profiles::ValueChange> &changes)
{
    QStringList parts;
    for (const Profiles::ValueChange &change : changes)
        parts.append(changeText(change));
    return parts.join(QCoreApplication::translate("ValueText", ", "));
}

QString changeLines(const QList<Profiles::ValueChange> &changes)
{
    QStringList lines;
    // Each change is made unbreakable before the join, so the newlines between changes remain the
    // places to break.
    for (const Profiles::ValueChange &change : changes)
        lines.append(unbroken(changeText(change)));
    return lines.join(u'\n');
}

} // namespace ValueText

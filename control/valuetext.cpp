// SPDX-License-Identifier: GPL-3.0-or-later
#include "valuetext.h"

#include <QCoreApplication>
#include <QLocale>

#include <cmath>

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
        if (!kept.isEmpty() && character.script() == QChar::Script_Han &&
            kept.back().script() == QChar::Script_Han)
            kept.append(QChar(0x2060));
        kept.append(character);
    }
    return kept;
}

namespace {

int digitsOf(qint32 scale)
{
    return int(std::lround(std::log10(double(scale))));
}

} // namespace

QString name(const Parameter &parameter)
{
    return QCoreApplication::translate("MainWindow", parameter.spokenName);
}

QString boxText(const Parameter &parameter, qint32 wire)
{
    const int decimals = parameter.boxDecimals();
    const qint32 step = parameter.scale / qint32(std::lround(std::pow(10.0, decimals)));
    const bool onGrid = wire % step == 0;
    return QLocale().toString(double(wire) / parameter.scale, 'f',
                              onGrid ? decimals : digitsOf(parameter.scale));
}

bool inBoxRange(const Parameter &parameter, qint32 wire)
{
    const double box = double(wire) / parameter.scale;
    return box >= parameter.boxMinimum && box <= parameter.boxMaximum;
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
    for (const Profiles::ValueChange &change : changes)
        lines.append(unbroken(changeText(change)));
    return lines.join(u'\n');
}

} // namespace ValueText

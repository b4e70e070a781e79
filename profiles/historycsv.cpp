// SPDX-License-Identifier: GPL-3.0-or-later
#include "historycsv.h"

#include <QStringList>

using namespace Protocol;

namespace {

bool isWholeNumber(const QString &text)
{
    bool isNumber = false;
    text.toLongLong(&isNumber);
    return isNumber && !text.startsWith(u'+');
}

bool looksLikeFormula(const QString &text)
{
    // A tab or a carriage return first is skipped by some spreadsheets, which then read what
    // follows as a formula.
    static const QString starts = QStringLiteral("=+-@'\t\r");
    return !text.isEmpty() && starts.contains(text.front()) && !isWholeNumber(text);
}

QString joined(const QStringList &fields)
{
    // RFC 4180 ends each record with CRLF, also on systems whose lines end in LF.
    return fields.join(u',') + QStringLiteral("\r\n");
}

} // namespace

namespace HistoryCsv {

QString field(const QString &text)
{
    const QString safe = looksLikeFormula(text) ? u'\'' + text : text;
    if (!safe.contains(u',') && !safe.contains(u'"') && !safe.contains(u'\n') &&
        !safe.contains(u'\r'))
        return safe;
    QString quoted = safe;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString header()
{
    QStringList names = {QStringLiteral("id"), QStringLiteral("time"), QStringLiteral("port"),
                         QStringLiteral("origin"), QStringLiteral("note")};
    for (const Parameter &parameter : parameterTable())
        names.append(QLatin1StringView(parameter.wireName));
    return joined(names);
}

QString row(const HistoryEntry &entry)
{
    QStringList fields = {field(entry.id), field(entry.time.toUTC().toString(Qt::ISODateWithMs)),
                          field(entry.port), field(HistoryEntry::originKey(entry.origin)),
                          field(entry.note)};
    for (const Parameter &parameter : parameterTable())
        fields.append(QString::number(entry.values[parameter.reportPosition]));
    return joined(fields);
}

} // namespace HistoryCsv

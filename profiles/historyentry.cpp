// SPDX-License-Identifier: GPL-3.0-or-later
#include "historyentry.h"

#include "portidentity.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <cmath>
#include <limits>

using namespace Protocol;

namespace {

struct OriginName
{
    HistoryEntry::Origin origin;
    const char *key;
    const char *text;
};

const std::array<OriginName, 5> originNames = {{
    {HistoryEntry::Origin::ReadBack, "read-back", QT_TRANSLATE_NOOP("HistoryEntry", "read back")},
    {HistoryEntry::Origin::BeforeApply, "before-apply",
     QT_TRANSLATE_NOOP("HistoryEntry", "before apply")},
    {HistoryEntry::Origin::BeforeLoad, "before-load",
     QT_TRANSLATE_NOOP("HistoryEntry", "before load")},
    {HistoryEntry::Origin::CliRead, "cli-read",
     QT_TRANSLATE_NOOP("HistoryEntry", "read by gimbal-cli")},
    {HistoryEntry::Origin::Written, "written-to-flash",
     QT_TRANSLATE_NOOP("HistoryEntry", "written to flash")},
}};

bool isPlainCharacter(char32_t character)
{
    switch (QChar::category(character)) {
    case QChar::Other_Control:       // tabs, line breaks, escapes
    case QChar::Other_Format:        // direction overrides and other invisible marks
    case QChar::Other_Surrogate:     // half a character
    case QChar::Separator_Line:      // U+2028
    case QChar::Separator_Paragraph: // U+2029
        return false;
    default:
        return true;
    }
}

std::optional<qint32> wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (std::trunc(number) != number || number < std::numeric_limits<qint32>::min() ||
        number > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(number);
}

Failure unreadable(const QString &why)
{
    return {Failure::Kind::EntryUnreadable, why};
}

// Earlier versions carry no note; an absent one is empty.
Result<QString> readNote(const QJsonObject &object)
{
    const QJsonValue value = object.value(QStringLiteral("note"));
    if (value.isUndefined())
        return QString();
    if (!value.isString())
        return unreadable(QCoreApplication::translate("HistoryEntry", "its note is not text"));
    const QString problem = HistoryEntry::noteProblem(value.toString());
    if (!problem.isEmpty())
        return unreadable(problem);
    return value.toString();
}

Result<WireValues> readParameters(const QJsonObject &parameters)
{
    if (parameters.size() != ParameterCount)
        return unreadable(
            QCoreApplication::translate("HistoryEntry", "it does not hold the fifteen parameters"));
    WireValues values{};
    for (const Parameter &parameter : parameterTable()) {
        const auto value = wholeNumber(parameters.value(QLatin1StringView(parameter.wireName)));
        if (!value)
            return unreadable(
                QCoreApplication::translate("HistoryEntry", "%1 is missing or not a whole number")
                    .arg(QLatin1StringView(parameter.wireName)));
        values[parameter.reportPosition] = *value;
    }
    return values;
}

} // namespace

QByteArray HistoryEntry::toJson() const
{
    QJsonObject parameters;
    for (const Parameter &parameter : parameterTable())
        parameters.insert(QLatin1StringView(parameter.wireName), values[parameter.reportPosition]);
    QJsonObject entry;
    entry.insert(QStringLiteral("format"), formatName());
    entry.insert(QStringLiteral("version"), Version);
    entry.insert(QStringLiteral("time"), time.toUTC().toString(Qt::ISODateWithMs));
    entry.insert(QStringLiteral("port"), port);
    entry.insert(QStringLiteral("origin"), originKey(origin));
    entry.insert(QStringLiteral("parameters"), parameters);
    if (!note.isEmpty())
        entry.insert(QStringLiteral("note"), note);
    return QJsonDocument(entry).toJson(QJsonDocument::Indented);
}

Result<HistoryEntry> HistoryEntry::fromJson(const QByteArray &json)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        return unreadable(tr("not JSON"));
    }
    const QJsonObject object = document.object();
    const int version = object.value(QStringLiteral("version")).toInt();
    if (object.value(QStringLiteral("format")).toString() != formatName() || version < 1 ||
        version > Version) {
        return unreadable(tr("not a history entry of this version"));
    }
    HistoryEntry entry;
    entry.time =
        QDateTime::fromString(object.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs)
            .toUTC();
    entry.port = object.value(QStringLiteral("port")).toString();
    const auto origin = originFromKey(object.value(QStringLiteral("origin")).toString());
    if (!entry.time.isValid() || entry.port.isEmpty() || !origin) {
        return unreadable(tr("its time, port or origin is missing"));
    }
    entry.origin = *origin;
    const Result<WireValues> values =
        readParameters(object.value(QStringLiteral("parameters")).toObject());
    if (!values)
        return values.failure();
    entry.values = *values;
    // Earlier versions carry no note; one of theirs is not read as one.
    if (version >= 3) {
        const Result<QString> note = readNote(object);
        if (!note)
            return note.failure();
        entry.note = *note;
    }
    return entry;
}

QString HistoryEntry::originKey(Origin origin)
{
    for (const OriginName &name : originNames) {
        if (name.origin == origin)
            return QLatin1StringView(name.key);
    }
    return {};
}

std::optional<HistoryEntry::Origin> HistoryEntry::originFromKey(const QString &key)
{
    for (const OriginName &name : originNames) {
        if (key == QLatin1StringView(name.key))
            return name.origin;
    }
    return std::nullopt;
}

QString HistoryEntry::originText(Origin origin)
{
    for (const OriginName &name : originNames) {
        if (name.origin == origin)
            return tr(name.text);
    }
    return {};
}

QString HistoryEntry::noteProblem(const QString &note)
{
    const QList<uint> characters = note.toUcs4();
    if (characters.size() > MaxNoteLength)
        return QCoreApplication::translate("HistoryEntry",
                                           "a note has at most %1 characters; this one has %2")
            .arg(MaxNoteLength)
            .arg(characters.size());
    for (const uint character : characters) {
        if (!isPlainCharacter(character))
            return QCoreApplication::translate("HistoryEntry",
                                               "a note is one line of plain text, without U+%1")
                .arg(QString::number(character, 16).toUpper().rightJustified(4, u'0'));
    }
    return {};
}

bool HistoryEntry::isDatedInFuture(const QDateTime &now) const
{
    return time > now.addSecs(FutureMarginSeconds);
}

QString HistoryEntry::unusableReason() const
{
    for (const Parameter &parameter : parameterTable()) {
        const qint32 value = values[parameter.reportPosition];
        if (!parameter.inWireRange(value))
            return QCoreApplication::translate("HistoryEntry", "%1 %2 is out of range (%3 to %4)")
                .arg(QLatin1StringView(parameter.wireName))
                .arg(value)
                .arg(parameter.wireMinimum())
                .arg(parameter.wireMaximum());
    }
    if (!isSerialPortName(port))
        return QCoreApplication::translate("HistoryEntry", "its port %1 is no serial port")
            .arg(port);
    return {};
}

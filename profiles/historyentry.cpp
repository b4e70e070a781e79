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

// Ties an origin to its key in the file and to the words a user reads. Entries on disk hold the
// key, so changing one makes fromJson() refuse them.
struct OriginName
{
    HistoryEntry::Origin origin;
    const char *key;
    const char *text;
};

// The macro only marks the words for translation; originText() translates them when called. An
// origin without a row here gets an empty key from toJson(), and fromJson() would refuse that
// entry.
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

// Goes by Unicode category, so accented letters and most symbols pass, while the invisible joiner
// U+200D, a format character, does not.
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

// A missing note is fine and leaves the output untouched, but a JSON null counts as present and is
// refused. The text is stored before it is checked, so the output is usable only when this returns
// true.
bool readNote(const QJsonObject &object, QString *note, QString *error)
{
    const QJsonValue value = object.value(QStringLiteral("note"));
    if (value.isUndefined())
        return true;
    if (!value.isString()) {
        *error = QCoreApplication::translate("HistoryEntry", "its note is not text");
        return false;
    }
    *note = value.toString();
    *error = HistoryEntry::noteProblem(*note);
    return error->isEmpty();
}

// Accepts 12 and 12.0, but neither 12.5 nor 3000000000. The range is tested before the cast
// because converting a double that does not fit is undefined.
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

bool readParameters(const QJsonObject &parameters, WireValues *values, QString *error)
{
    // An absent or mistyped parameters object arrives here as an empty one and fails too. As the
    // count must match, an unknown key cannot slip in beside the known ones.
    if (parameters.size() != ParameterCount) {
        *error =
            QCoreApplication::translate("HistoryEntry", "it does not hold the fifteen parameters");
        return false;
    }
    for (const Parameter &parameter : parameterTable()) {
        const auto value = wholeNumber(parameters.value(QLatin1StringView(parameter.wireName)));
        if (!value) {
            *error =
                QCoreApplication::translate("HistoryEntry", "%1 is missing or not a whole number")
                    .arg(QLatin1StringView(parameter.wireName));
            return false;
        }
        (*values)[parameter.reportPosition] = *value;
    }
    return true;
}

} // namespace

QByteArray HistoryEntry::toJson() const
{
    QJsonObject parameters;
    // Keyed by name in the file but by report position in memory, so the order of the keys in the
    // file does not matter.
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

// Checks the form of an entry, not whether its values are in range; unusableReason() does that, so
// such an entry can still be listed. The file name and id stay empty until HistoryStore::read()
// fills them.
std::optional<HistoryEntry> HistoryEntry::fromJson(const QByteArray &json, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        *error = tr("not JSON");
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    // A version that is missing or no whole number becomes 0, which the lower bound refuses.
    const int version = object.value(QStringLiteral("version")).toInt();
    if (object.value(QStringLiteral("format")).toString() != formatName() || version < 1 ||
        version > Version) {
        *error = tr("not a history entry of this version");
        return std::nullopt;
    }
    HistoryEntry entry;
    // Text that is no ISO date gives an invalid time, caught below; one with an offset is
    // converted to UTC.
    entry.time =
        QDateTime::fromString(object.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs)
            .toUTC();
    entry.port = object.value(QStringLiteral("port")).toString();
    const auto origin = originFromKey(object.value(QStringLiteral("origin")).toString());
    if (!entry.time.isValid() || entry.port.isEmpty() || !origin) {
        *error = tr("its time, port or origin is missing");
        return std::nullopt;
    }
    entry.origin = *origin;
    if (!readParameters(object.value(QStringLiteral("parameters")).toObject(), &entry.values,
                        error))
        return std::nullopt;
    // Earlier versions carry no note; one of theirs is not read as one.
    if (version >= 3 && !readNote(object, &entry.note, error))
        return std::nullopt;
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

// Reports only the first problem, length before characters.
QString HistoryEntry::noteProblem(const QString &note)
{
    // Counted in code points rather than UTF-16 units: 200 emoji of two units each still fit,
    // though the string's size is 400.
    const QList<uint> characters = note.toUcs4();
    if (characters.size() > MaxNoteLength)
        return QCoreApplication::translate("HistoryEntry",
                                           "a note has at most %1 characters; this one has %2")
            .arg(MaxNoteLength)
            .arg(characters.size());
    for (const uint character : characters) {
        // Padded to four digits, so a tab is reported as U+0009.
        if (!isPlainCharacter(character))
            return QCoreApplication::translate("HistoryEntry",
                                               "a note is one line of plain text, without U+%1")
                .arg(QString::number(character, 16).toUpper().rightJustified(4, u'0'));
    }
    return {};
}

bool HistoryEntry::isDatedInFuture(const QDateTime &now) const
{
    // Strictly later: an entry exactly 24 hours ahead does not count as future.
    return time > now.addSecs(FutureMarginSeconds);
}

QString HistoryEntry::unusableReason() const
{
    for (const Parameter &parameter : parameterTable()) {
        const qint32 value = values[parameter.reportPosition];
        // The table's limits are converted to wire units first, since the entry stores wire
        // values. Both limits are themselves allowed.
        const qint32 lowest = toWireValue(parameter, parameter.boxMinimum);
        const qint32 highest = toWireValue(parameter, parameter.boxMaximum);
        if (value < lowest || value > highest)
            return QCoreApplication::translate("HistoryEntry", "%1 %2 is out of range (%3 to %4)")
                .arg(QLatin1StringView(parameter.wireName))
                .arg(value)
                .arg(lowest)
                .arg(highest);
    }
    // Reached only when all values are in range, so a bad value hides a bad port.
    if (!isSerialPortName(port))
        return QCoreApplication::translate("HistoryEntry", "its port %1 is no serial port")
            .arg(port);
    return {};
}

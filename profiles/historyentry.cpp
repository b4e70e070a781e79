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

// Ties an origin to the key stored in files and to the text shown to people. The text is only
// marked for translation here; originText() translates it.
struct OriginName
{
    HistoryEntry::Origin origin;
    const char *key;
    const char *text;
};

// Both directions of the key lookup and the shown text search this one table. A changed key would
// make fromJson() refuse entries already saved under the old one. The size has to match the rows:
// a spare row would be zero-filled, and its null key would match an empty or absent origin.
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

// The characters a note refuses (noteProblem() lists them): those that end the line, and
// those that change how the rest of the text reads.
bool isRefusedCharacter(char32_t character)
{
    const auto within = [character](char32_t first, char32_t last) {
        return character >= first && character <= last;
    };
    // Both ends of a range count: a tab (U+0009) is refused, a space (U+0020) is not. The last
    // range catches half surrogate pairs, which forEachCodePoint() hands over as they are; a
    // complete pair arrives as one value above 0xFFFF and passes.
    return within(0x0000, 0x001F) || within(0x007F, 0x009F) || within(0x2028, 0x2029) ||
           within(0x202A, 0x202E) || within(0x2066, 0x2069) || within(0x206A, 0x206F) ||
           within(0xFFF9, 0xFFFB) || within(0xD800, 0xDFFF);
}

// The code points of `text`, a half surrogate pair standing for itself.
template <typename Visit> void forEachCodePoint(QStringView text, const Visit &visit)
{
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar unit = text.at(at);
        // The bound is tested before the next unit is read, since a text can end in a high half.
        // D83D DE00 is visited once as U+1F600, and the extra step below keeps its low half from
        // being visited again.
        if (unit.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate()) {
            visit(QChar::surrogateToUcs4(unit, text.at(at + 1)));
            ++at;
        } else {
            visit(char32_t(unit.unicode()));
        }
    }
}

// JSON numbers arrive as doubles, so 12.0 is accepted while 12.5 and the string "12" are not. The
// range is tested before the cast because converting a double that does not fit, such as
// 2147483648, is undefined.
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
    // Only an absent key counts as no note; an explicit null is not undefined and is refused as
    // not being text.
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
    // The count refuses surplus names and the lookup below refuses missing or misspelt ones. An
    // entry without a parameters object arrives here as an empty one and fails too.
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
        // Values are placed by report position, so the order of the names in the file does not
        // matter.
        values[parameter.reportPosition] = *value;
    }
    return values;
}

} // namespace

// Writes the current version, whatever version the entry was read from. Nothing is checked here: a
// note that noteProblem() rejects, an empty port or an invalid time gives JSON that fromJson()
// refuses.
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

// Checks the form only. Values outside their wire range still load, and unusableReason() reports
// them separately.
Result<HistoryEntry> HistoryEntry::fromJson(const QByteArray &json)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        return unreadable(tr("not JSON"));
    }
    const QJsonObject object = document.object();
    // A missing or non-numeric version becomes 0 and is refused below.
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
    if (version >= FirstVersionWithNotes) {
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

// The match is exact and case-sensitive; an unknown key gives nothing, which makes fromJson()
// refuse the entry.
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

// Counts code points, not UTF-16 units: an emoji stored as a surrogate pair is 1 here but 2 in
// QString::size().
qsizetype HistoryEntry::noteLength(QStringView note)
{
    qsizetype length = 0;
    forEachCodePoint(note, [&length](char32_t) { ++length; });
    return length;
}

QString HistoryEntry::noteProblem(const QString &note)
{
    const qsizetype length = noteLength(note);
    if (length > MaxNoteLength)
        return QCoreApplication::translate("HistoryEntry",
                                           "a note has at most %1 characters; this one has %2")
            .arg(MaxNoteLength)
            .arg(length);
    std::optional<char32_t> refused;
    // The walk cannot be stopped early, so the first refused character is kept and later ones are
    // ignored. A tab is reported as U+0009, padded to four digits.
    forEachCodePoint(note, [&refused](char32_t character) {
        if (!refused && isRefusedCharacter(character))
            refused = character;
    });
    if (refused)
        return QCoreApplication::translate("HistoryEntry",
                                           "a note is one line of plain text, without U+%1")
            .arg(QString::number(uint(*refused), 16).toUpper().rightJustified(4, u'0'));
    return {};
}

QString HistoryEntry::deviceName(const QString &writtenPort)
{
    return portShortIdentity(writtenPort);
}

// Edits the JSON object itself, so fields unknown to this class survive. The version is raised
// when needed because fromJson() ignores notes in older entries. The caller must pass a readable
// entry and a note that noteProblem() accepts, as neither is checked.
QByteArray HistoryEntry::withNote(const QByteArray &json, const QString &note)
{
    QJsonObject entry = QJsonDocument::fromJson(json).object();
    if (entry.value(QStringLiteral("version")).toInt() < FirstVersionWithNotes)
        entry.insert(QStringLiteral("version"), FirstVersionWithNotes);
    if (note.isEmpty())
        entry.remove(QStringLiteral("note"));
    else
        entry.insert(QStringLiteral("note"), note);
    return QJsonDocument(entry).toJson(QJsonDocument::Indented);
}

// A time exactly at the margin is still accepted, which tolerates clocks that differ a little.
bool HistoryEntry::isDatedInFuture(const QDateTime &now) const
{
    return time > now.addSecs(FutureMarginSeconds);
}

// Empty means usable; otherwise only the first problem is told, parameters before the port.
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

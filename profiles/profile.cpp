// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cmath>
#include <limits>

using namespace Protocol;

namespace {

// Moves a profile between its three forms: the wire values in memory, a controller's report and a
// JSON document. fromReport lets through a report only when all its parts are readable, and hands
// its values to fromController, which stamps the time and marks the source. toJson and fromJson
// both walk parameterTable(), using each parameter's reportPosition as the index into wireValues.
// fromJson runs from the document's syntax down to the single values, and the first check that
// fails ends it with invalid(), so no half-filled profile gets out.
Failure invalid(const QString &why)
{
    return {Failure::Kind::ProfileInvalid, why};
}

// The first key that an object of `json` (valid JSON) holds twice, or nothing. A JSON reader
// keeps only the last of them, so a user's edit to the first would silently be ignored.
std::optional<QString> duplicateKey(const QByteArray &json)
{
    // One open object or array. A string counts as a key only while expectingKey is set: after the
    // opening brace or a comma of an object, until the key is read. Arrays start with it off and
    // the comma branch passes them by, so their strings are never taken for keys.
    struct Frame
    {
        bool isObject = false;
        bool expectingKey = false;
        QSet<QString> keys;
    };
    QList<Frame> frames;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (c == '{' || c == '[') {
            frames.append(Frame{c == '{', c == '{', {}});
        } else if ((c == '}' || c == ']') && !frames.isEmpty()) {
            frames.removeLast();
        } else if (c == ',' && !frames.isEmpty() && frames.last().isObject) {
            frames.last().expectingKey = true;
        } else if (c == '"') {
            // Strings are skipped whole, so a brace or comma inside one does not count as
            // structure. A backslash also skips the character after it, so an escaped quote does
            // not end the string. The loop stops on the closing quote, and the outer loop steps
            // past it.
            const qsizetype start = i;
            for (++i; i < json.size() && json[i] != '"'; ++i) {
                if (json[i] == '\\')
                    ++i;
            }
            if (frames.isEmpty() || !frames.last().expectingKey)
                continue;
            // Escapes are decoded as the reader decodes them: "\u0061" is the key "a".
            const QByteArray quoted = '[' + json.mid(start, i - start + 1) + ']';
            // A QJsonDocument holds an array or an object, not a bare string, hence the brackets
            // around the key.
            const QString key = QJsonDocument::fromJson(quoted).array().first().toString();
            Frame &object = frames.last();
            object.expectingKey = false;
            // The keys are kept per object: {"a":{"a":1}} passes, while {"a":1,"a":2} returns "a".
            if (object.keys.contains(key))
                return key;
            object.keys.insert(key);
        }
    }
    return std::nullopt;
}

} // namespace

Profile Profile::fromController(const WireValues &values)
{
    Profile profile{values, QDateTime::currentDateTimeUtc()};
    profile.readFromController = true;
    return profile;
}

Result<Profile> Profile::fromReport(const Reply &report)
{
    if (!report.isMarkedReport()) {
        return Failure(Failure::Kind::NotWhole, tr("not a parameter report"));
    }
    const QList<int> unreadable = report.unreadableParts();
    // A report can have no unreadable part and still not be valid; parts then stays empty and the
    // general message below is used.
    if (unreadable.isEmpty() && report.isValidReport())
        return fromController(report.wireValues());
    // Each position indexes both parameterTable() and the report's parts, so the message shows a
    // parameter's name beside the text that came for it.
    QStringList parts;
    for (const int position : unreadable)
        parts.append(QStringLiteral("%1 ('%2')")
                         .arg(QLatin1StringView(parameterTable()[position].wireName),
                              report.reportParts.value(position)));
    return Failure(Failure::Kind::NotWhole,
                   parts.isEmpty() ? tr("not a parameter report") : parts.join(tr(", ")));
}

QByteArray Profile::toJson() const
{
    QJsonObject parameters;
    for (const Parameter &parameter : parameterTable())
        parameters.insert(QLatin1StringView(parameter.wireName),
                          wireValues[parameter.reportPosition]);
    // Qt::ISODate writes whole seconds, so the milliseconds of `saved` do not survive a round
    // trip.
    QJsonObject root{{QStringLiteral("format"), formatName()},
                     {QStringLiteral("version"), Version},
                     {QStringLiteral("saved"), saved.toString(Qt::ISODate)},
                     {QStringLiteral("parameters"), parameters}};
    if (readFromController)
        root.insert(QStringLiteral("source"), controllerSource());
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// Uses the same test as fromJson, so a hand-written profile fresh from there gives an empty list;
// only values read from a controller can be outside.
QList<const Parameter *> Profile::outOfWindowRange() const
{
    QList<const Parameter *> outside;
    for (const Parameter &parameter : parameterTable()) {
        if (!parameter.inWireRange(wireValues[parameter.reportPosition]))
            outside.append(&parameter);
    }
    return outside;
}

Result<Profile> Profile::fromJson(const QByteArray &json)
{
    QJsonParseError parseError;
    // A failed parse gives a null document, so the one test below catches both broken JSON and a
    // top-level array.
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (!document.isObject()) {
        return invalid(tr("not a JSON object (%1)").arg(parseError.errorString()));
    }
    // This needs the raw bytes, since the parsed document has already dropped the repeated key,
    // and it comes after the parse because duplicateKey expects valid JSON.
    if (const std::optional<QString> twice = duplicateKey(json)) {
        return invalid(tr("the key '%1' appears twice").arg(*twice));
    }
    const QJsonObject root = document.object();
    const QStringList knownKeys = {QStringLiteral("format"), QStringLiteral("version"),
                                   QStringLiteral("saved"), QStringLiteral("parameters"),
                                   QStringLiteral("source")};
    // An unknown key is refused, not skipped, so a misspelt one is reported to the user.
    for (const QString &key : root.keys()) {
        if (!knownKeys.contains(key)) {
            return invalid(tr("unknown key '%1'").arg(key));
        }
    }
    // A version that is missing, a string or a fraction such as 1.5 becomes -1, which never equals
    // Version.
    if (root.value(QStringLiteral("format")).toString() != formatName() ||
        root.value(QStringLiteral("version")).toInt(-1) != Version) {
        return invalid(tr("not a version %1 %2 file").arg(Version).arg(formatName()));
    }
    const QJsonValue source = root.value(QStringLiteral("source"));
    // Only an absent source means a hand-written profile. A null is not undefined: it reads as an
    // empty string and is refused.
    if (!source.isUndefined() && source.toString() != controllerSource()) {
        return invalid(tr("unknown source '%1'").arg(source.toVariant().toString()));
    }
    Profile profile;
    profile.readFromController = !source.isUndefined();
    // A missing or malformed time gives an invalid QDateTime; the profile is still accepted.
    profile.saved =
        QDateTime::fromString(root.value(QStringLiteral("saved")).toString(), Qt::ISODate);
    // If "parameters" is missing or no object, this is empty, and the loop over the table reports
    // the first parameter as missing.
    const QJsonObject parameters = root.value(QStringLiteral("parameters")).toObject();
    for (const QString &key : parameters.keys()) {
        if (!findParameter(key)) {
            return invalid(tr("unknown parameter '%1'").arg(key));
        }
    }
    for (const Parameter &parameter : parameterTable()) {
        const QString key = QLatin1StringView(parameter.wireName);
        const QJsonValue value = parameters.value(key);
        const double number = value.toDouble(std::nan(""));
        if (value.isUndefined()) {
            return invalid(tr("parameter '%1' is missing").arg(key));
        }
        // 12.0 passes, 12.5 differs from its truncated 12, and 2147483648 is whole but one above
        // the qint32 maximum. The limits must be checked before the cast below, as converting a
        // double that does not fit is undefined behaviour.
        if (!value.isDouble() || std::trunc(number) != number ||
            number < std::numeric_limits<qint32>::min() ||
            number > std::numeric_limits<qint32>::max()) {
            return invalid(tr("parameter '%1' is not a whole number").arg(key));
        }
        // What a controller once held goes back as it was; a hand-written value must be one
        // the window could have sent.
        if (!profile.readFromController && !parameter.inWireRange(number)) {
            return invalid(tr("parameter '%1' is out of range (%2 to %3)")
                               .arg(key)
                               .arg(parameter.wireMinimum())
                               .arg(parameter.wireMaximum()));
        }
        profile.wireValues[parameter.reportPosition] = qint32(number);
    }
    return profile;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>

using namespace Protocol;

namespace {

// The widest wire value a parameter can take: its window range in wire units.
bool inWireRange(const Parameter &parameter, double value)
{
    // Both ends count as inside. `value` is a double, so fromJson can test a number from a file
    // before it is cast to qint32.
    return value >= toWireValue(parameter, parameter.boxMinimum) &&
           value <= toWireValue(parameter, parameter.boxMaximum);
}

} // namespace

QByteArray Profile::toJson() const
{
    QJsonObject parameters;
    for (const Parameter &parameter : parameterTable())
        parameters.insert(QLatin1StringView(parameter.wireName),
                          wireValues[parameter.reportPosition]);
    QJsonObject root{{QStringLiteral("format"), formatName()},
                     {QStringLiteral("version"), Version},
                     {QStringLiteral("saved"), saved.toString(Qt::ISODate)},
                     {QStringLiteral("parameters"), parameters}};
    // Written only for values read from a controller. fromJson skips the window range check when
    // this key is there, so values outside the window's range survive being saved and loaded
    // again.
    if (readFromController)
        root.insert(QStringLiteral("source"), controllerSource());
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// The pointers lead into the parameter table, not to copies, and follow the table's order.
QList<const Parameter *> Profile::outOfWindowRange() const
{
    QList<const Parameter *> outside;
    for (const Parameter &parameter : parameterTable()) {
        if (!inWireRange(parameter, wireValues[parameter.reportPosition]))
            outside.append(&parameter);
    }
    return outside;
}

// Checks from the outside in: the object, its keys, format and version, source, parameter names,
// then each value. The first problem ends it with the reason in `*error`, which must not be null;
// on success `*error` is left untouched.
std::optional<Profile> Profile::fromJson(const QByteArray &json, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    // A failed parse yields a null document, so this one test catches broken text as well as a
    // top-level array.
    if (!document.isObject()) {
        *error = QStringLiteral("not a JSON object (%1)").arg(parseError.errorString());
        return std::nullopt;
    }
    const QJsonObject root = document.object();
    const QStringList knownKeys = {QStringLiteral("format"), QStringLiteral("version"),
                                   QStringLiteral("saved"), QStringLiteral("parameters"),
                                   QStringLiteral("source")};
    // An unknown key is refused, not skipped: a misspelled "source" would otherwise turn a
    // controller's values into hand-written ones without a word.
    for (const QString &key : root.keys()) {
        if (!knownKeys.contains(key)) {
            *error = QStringLiteral("unknown key '%1'").arg(key);
            return std::nullopt;
        }
    }
    // A version that is missing, a string or a fraction such as 1.5 becomes -1 here and so never
    // equals Version.
    if (root.value(QStringLiteral("format")).toString() != formatName() ||
        root.value(QStringLiteral("version")).toInt(-1) != Version) {
        *error = QStringLiteral("not a version %1 %2 file").arg(Version).arg(formatName());
        return std::nullopt;
    }
    const QJsonValue source = root.value(QStringLiteral("source"));
    if (!source.isUndefined() && source.toString() != controllerSource()) {
        *error = QStringLiteral("unknown source '%1'").arg(source.toVariant().toString());
        return std::nullopt;
    }
    Profile profile;
    profile.readFromController = !source.isUndefined();
    // A missing or unreadable date leaves `saved` invalid but does not stop the load.
    profile.saved =
        QDateTime::fromString(root.value(QStringLiteral("saved")).toString(), Qt::ISODate);
    // Anything but an object becomes an empty one, which the loop over the table then reports as a
    // missing parameter.
    const QJsonObject parameters = root.value(QStringLiteral("parameters")).toObject();
    for (const QString &key : parameters.keys()) {
        if (!findParameter(key)) {
            *error = QStringLiteral("unknown parameter '%1'").arg(key);
            return std::nullopt;
        }
    }
    for (const Parameter &parameter : parameterTable()) {
        const QString key = QLatin1StringView(parameter.wireName);
        const QJsonValue value = parameters.value(key);
        const double number = value.toDouble(std::nan(""));
        if (value.isUndefined()) {
            *error = QStringLiteral("parameter '%1' is missing").arg(key);
            return std::nullopt;
        }
        // 12.5 fails because it truncates to 12, "12" because it is a string, and 3000000000
        // because it exceeds 2147483647. The limits must be tested before the cast below, which is
        // undefined for a double outside qint32.
        if (!value.isDouble() || std::trunc(number) != number ||
            number < std::numeric_limits<qint32>::min() ||
            number > std::numeric_limits<qint32>::max()) {
            *error = QStringLiteral("parameter '%1' is not a whole number").arg(key);
            return std::nullopt;
        }
        // What a controller once held goes back as it was; a hand-written value must be one
        // the window could have sent.
        if (!profile.readFromController && !inWireRange(parameter, number)) {
            *error = QStringLiteral("parameter '%1' is out of range (%2 to %3)")
                         .arg(key)
                         .arg(toWireValue(parameter, parameter.boxMinimum))
                         .arg(toWireValue(parameter, parameter.boxMaximum));
            return std::nullopt;
        }
        profile.wireValues[parameter.reportPosition] = qint32(number);
    }
    return profile;
}

#include "profile.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cmath>

using namespace Protocol;

namespace {

// The widest wire value a parameter can take: its window range in wire units.
bool inWireRange(const Parameter &parameter, double value)
{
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
    const QJsonObject root{{QStringLiteral("format"), formatName()},
                           {QStringLiteral("version"), Version},
                           {QStringLiteral("saved"), saved.toString(Qt::ISODate)},
                           {QStringLiteral("parameters"), parameters}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool Profile::save(const QString &fileName, QString *error) const
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(toJson()) < 0 || !file.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(fileName, file.errorString());
        return false;
    }
    return true;
}

std::optional<Profile> Profile::load(const QString &fileName, QString *error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(fileName, file.errorString());
        return std::nullopt;
    }
    const std::optional<Profile> profile = fromJson(file.readAll(), error);
    if (!profile)
        *error = QStringLiteral("%1: %2").arg(fileName, *error);
    return profile;
}

std::optional<Profile> Profile::fromJson(const QByteArray &json, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (!document.isObject()) {
        *error = QStringLiteral("not a JSON object (%1)").arg(parseError.errorString());
        return std::nullopt;
    }
    const QJsonObject root = document.object();
    const QStringList knownKeys = {QStringLiteral("format"), QStringLiteral("version"),
                                   QStringLiteral("saved"), QStringLiteral("parameters")};
    for (const QString &key : root.keys()) {
        if (!knownKeys.contains(key)) {
            *error = QStringLiteral("unknown key '%1'").arg(key);
            return std::nullopt;
        }
    }
    if (root.value(QStringLiteral("format")).toString() != formatName() ||
        root.value(QStringLiteral("version")).toInt(-1) != Version) {
        *error = QStringLiteral("not a version %1 %2 file").arg(Version).arg(formatName());
        return std::nullopt;
    }
    Profile profile;
    profile.saved =
        QDateTime::fromString(root.value(QStringLiteral("saved")).toString(), Qt::ISODate);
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
        if (!value.isDouble() || std::trunc(number) != number) {
            *error = QStringLiteral("parameter '%1' is not a whole number").arg(key);
            return std::nullopt;
        }
        if (!inWireRange(parameter, number)) {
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

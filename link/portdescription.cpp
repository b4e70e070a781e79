// SPDX-License-Identifier: GPL-3.0-or-later
#include "portdescription.h"

#include "portidentity.h"

#include <QCoreApplication>
#include <QSerialPort>
#include <QStringList>

namespace {

// Longest piece of a device's own text that is shown; a driver may report anything.
constexpr int FieldLength = 48;

bool isInvisibleOrControl(QChar character)
{
    switch (character.category()) {
    case QChar::Other_Control:
    case QChar::Other_Format: // direction marks, embeddings, isolates, zero-width joiners
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
        return true;
    default:
        return false;
    }
}

QString hexId(quint16 id)
{
    return QStringLiteral("%1").arg(id, 4, 16, QLatin1Char('0'));
}

} // namespace

QString displaySafe(const QString &text, int maximumLength)
{
    QString safe;
    safe.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar character = text.at(i);
        // A pair of surrogates is one character outside the basic plane: keep it whole.
        if (character.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            const char32_t whole = QChar::surrogateToUcs4(character, text.at(i + 1));
            if (QChar::category(whole) != QChar::Other_Format &&
                QChar::category(whole) != QChar::Other_NotAssigned &&
                QChar::category(whole) != QChar::Other_PrivateUse)
                safe += text.mid(i, 2);
            ++i;
            continue;
        }
        if (character.isSpace()) // newlines, tabs, line and paragraph separators
            safe += QChar(u' ');
        else if (!isInvisibleOrControl(character))
            safe += character;
    }
    safe = safe.simplified();
    if (safe.size() > maximumLength)
        safe = safe.left(maximumLength - 1).trimmed() + QChar(0x2026);
    return safe;
}

QString PortDescription::facts() const
{
    QStringList details;
    if (const QString maker = displaySafe(manufacturer, FieldLength); !maker.isEmpty())
        details.append(maker);
    if (hasUsbIds)
        details.append(hexId(vendorId) + QLatin1Char(':') + hexId(productId));
    if (const QString serial = displaySafe(serialNumber, FieldLength); !serial.isEmpty())
        details.append(serial);
    const QString what = displaySafe(description, FieldLength);
    if (details.isEmpty())
        return what;
    const QString bracketed =
        QLatin1Char('(') + details.join(QStringLiteral(", ")) + QLatin1Char(')');
    return what.isEmpty() ? bracketed : what + QLatin1Char(' ') + bracketed;
}

QString PortDescription::summary() const
{
    static const QString dash = QStringLiteral(" \u2014 ");
    QString line = name;
    if (const QString known = facts(); !known.isEmpty())
        line += dash + known;
    if (!mayBeOpened())
        line += dash + QCoreApplication::translate("PortDescription", "no permission");
    return line;
}

QString PortDescription::details() const
{
    if (mayBeOpened())
        return summary();
    return summary() + QLatin1Char('\n') + displaySafe(accessProblem, 400);
}

bool PortDescription::isNamedBy(const QString &portName) const
{
    if (portName.isEmpty())
        return false;
    // The name QSerialPort keeps for an opened port: "pts/3" for "/dev/pts/3", "COM12" for
    // "\\.\COM12".
    const auto openedName = [](const QString &given) { return QSerialPort(given).portName(); };
    const QString wanted = openedName(portName);
    if (wanted == openedName(name) ||
        (!systemLocation.isEmpty() && wanted == openedName(systemLocation)))
        return true;
    // A link such as /dev/serial/by-id/... or another spelling of the same device.
    const QString device = portIdentity(portName);
    return device == portIdentity(name) ||
           (!systemLocation.isEmpty() && device == portIdentity(systemLocation));
}

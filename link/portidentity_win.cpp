// SPDX-License-Identifier: GPL-3.0-or-later
#include "portidentity.h"

#include <QRegularExpression>

QString portIdentity(const QString &portName)
{
    QString location = portName.toUpper();
    // The device namespace form \\.\COM3 (also written //./COM3) and the old COM3: with a colon.
    for (const QString &prefix : {QStringLiteral("\\\\.\\"), QStringLiteral("//./")}) {
        if (location.startsWith(prefix))
            location.remove(0, prefix.size());
    }
    if (location.endsWith(u':'))
        location.chop(1);
    return location;
}

QString portShortIdentity(const QString &portName)
{
    return portIdentity(portName);
}

bool isSerialPortName(const QString &portName)
{
    // A history copied from Linux names its ports ttyUSB0 or /dev/ttyUSB0.
    static const QRegularExpression serialName(
        QStringLiteral("^(COM[1-9][0-9]*|(/DEV/)?(TTY(?![0-9]*$)[A-Z0-9_.-]+|PTS/[0-9]+|"
                       "RFCOMM[0-9]+|SERIAL/BY-(ID|PATH)/.+))$"));
    // The pattern's $ would also match before a final line break.
    return !portName.contains(u'\n') && serialName.match(portIdentity(portName)).hasMatch();
}

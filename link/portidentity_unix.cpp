// SPDX-License-Identifier: GPL-3.0-or-later
#include "portidentity.h"

#include <QFileInfo>

#include <sys/stat.h>

#include <algorithm>

namespace {

const QString deviceFolder = QStringLiteral("/dev/");

bool isDigit(QChar character)
{
    return character >= u'0' && character <= u'9';
}

// `prefix` followed by at least one digit and nothing else.
bool isNumbered(QStringView name, QStringView prefix)
{
    return name.startsWith(prefix) && name.size() > prefix.size() &&
           std::all_of(name.begin() + prefix.size(), name.end(), isDigit);
}

// ttyS0, ttyUSB0, ttyACM0, ttyAMA0...; the virtual consoles (tty, tty0...) are terminals but no
// serial lines.
bool isSerialTerminalName(QStringView name)
{
    const QStringView rest = name.mid(3);
    const auto allowed = [](QChar character) {
        return (character >= u'A' && character <= u'Z') ||
               (character >= u'a' && character <= u'z') || isDigit(character) ||
               character == u'_' || character == u'.' || character == u'-';
    };
    return name.startsWith(u"tty") && !rest.isEmpty() &&
           std::all_of(rest.begin(), rest.end(), allowed) &&
           !std::all_of(rest.begin(), rest.end(), isDigit);
}

bool isStableLinkName(QStringView name)
{
    for (const QStringView folder : {u"serial/by-id/", u"serial/by-path/"}) {
        if (name.startsWith(folder) && name.size() > folder.size() && !name.contains(u'\n'))
            return true;
    }
    return false;
}

// A history copied from Windows names its ports COM3.
bool isWindowsPortName(QStringView name)
{
    return isNumbered(name, u"COM") && name.at(3) != u'0';
}

// The names under /dev/ that serial lines have.
bool isSerialName(QStringView name)
{
    return isSerialTerminalName(name) || isNumbered(name, u"pts/") || isNumbered(name, u"rfcomm") ||
           isStableLinkName(name) || isWindowsPortName(name);
}

} // namespace

QString portIdentity(const QString &portName)
{
    const QString location = portName.startsWith(u'/') ? portName : deviceFolder + portName;
    const QString canonical = QFileInfo(location).canonicalFilePath();
    return canonical.isEmpty() ? location : canonical;
}

QString portShortIdentity(const QString &portName)
{
    const QString identity = portIdentity(portName);
    return identity.startsWith(deviceFolder) ? identity.mid(deviceFolder.size()) : identity;
}

bool isSerialPortName(const QString &portName)
{
    const QString identity = portIdentity(portName);
    if (!identity.startsWith(deviceFolder) ||
        !isSerialName(QStringView(identity).mid(deviceFolder.size())))
        return false;
    // A device that is present must be a character device; an absent one (an adapter that is
    // not plugged in) is judged by its name alone.
    struct stat status = {};
    if (::stat(QFile::encodeName(identity).constData(), &status) != 0)
        return true;
    return S_ISCHR(status.st_mode);
}

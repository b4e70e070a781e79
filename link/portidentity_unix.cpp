// SPDX-License-Identifier: GPL-3.0-or-later
#include "portidentity.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>

namespace {

const QString deviceFolder = QStringLiteral("/dev/");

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
    // The virtual consoles (tty, tty0...) are terminals but no serial lines. A history copied
    // from Windows names its ports COM3.
    static const QRegularExpression serialName(
        QStringLiteral("^(tty(?![0-9]*$)[A-Za-z0-9_.-]+|pts/[0-9]+|rfcomm[0-9]+|"
                       "serial/by-(id|path)/.+|COM[1-9][0-9]*)$"));
    const QString identity = portIdentity(portName);
    if (!identity.startsWith(deviceFolder) ||
        !serialName.match(identity.mid(deviceFolder.size())).hasMatch())
        return false;
    // A device that is present must be a character device; an absent one (an adapter that is
    // not plugged in) is judged by its name alone.
    struct stat status = {};
    if (::stat(QFile::encodeName(identity).constData(), &status) != 0)
        return true;
    return S_ISCHR(status.st_mode);
}

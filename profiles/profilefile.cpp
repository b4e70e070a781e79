// SPDX-License-Identifier: GPL-3.0-or-later
#include "profilefile.h"

#include "profilefileplatform.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

namespace ProfileFile {

namespace {

// Holds the part of the file handling that is the same on each platform: it chooses names, builds
// the failures and their messages, and leaves the system calls to Platform. Replacing and complete
// creation pass straight through, while createBackup keeps offering numbered names to
// Platform::createExclusive until one is free. Reading opens through Platform::openRegular, except
// for standard input, and then applies the size limit.
constexpr int MaxBackupAttempts = 1000;

} // namespace

// Returns the path without the tail, which the caller appends itself. With a limit of 255 and the
// 28 characters of ".before-20240102-030405.json", up to 227 remain for the name.
QString fittedPath(const QString &path, const QString &tail)
{
    QString name = QFileInfo(path).fileName();
    const qsizetype start = path.size() - name.size();
    const QString folder = start > 0 ? path.left(start) : QStringLiteral(".");
    const qsizetype limit = Platform::maxFileNameLength(folder);
    while (!name.isEmpty() && Platform::fileNameLength(name + tail) > limit) {
        name.chop(1);
        // Chopping the second half of a surrogate pair would leave the first half alone, which is
        // no valid character, so both go.
        if (!name.isEmpty() && name.back().isHighSurrogate())
            name.chop(1);
    }
    return name.isEmpty() ? path : path.left(start) + name;
}

Failure refused(const QString &error)
{
    return {Failure::Kind::FileRefused, error};
}

Failure nameTaken(const QString &fileName)
{
    return {Failure::Kind::NameTaken, fileName};
}

// The default Cancelled is empty, and calling an empty std::function throws, so it is tested
// first.
bool wasCancelled(const Cancelled &cancelled)
{
    return cancelled && cancelled();
}

Failure cancelledFailure(const QString &fileName)
{
    return {Failure::Kind::Cancelled,
            QCoreApplication::translate("ProfileFile", "%1: interrupted").arg(fileName)};
}

Failure writeReplacing(const QString &fileName, const QByteArray &contents,
                       const Cancelled &cancelled)
{
    return Platform::replace(fileName, contents, cancelled);
}

Failure createBackup(const QString &profileName, const QDateTime &time, const QByteArray &contents,
                     const Cancelled &cancelled, QString *backupName)
{
    const QString stamp =
        QStringLiteral(".before-") + time.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // Attempts run from 1 to 999. The first has no number, so the last name tried ends in "-999".
    for (int attempt = 1; attempt < MaxBackupAttempts; ++attempt) {
        const QString tail = stamp +
                             (attempt == 1 ? QString() : QStringLiteral("-%1").arg(attempt)) +
                             QStringLiteral(".json");
        // Fitted anew for each attempt, because "-2" makes the tail two characters longer than the
        // first one.
        const QString name = fittedPath(profileName, tail) + tail;
        const Failure created = Platform::createExclusive(name, contents, cancelled);
        if (created.kind == Failure::Kind::NameTaken)
            continue;
        // A Failure tests true when something failed, so this is the success case.
        if (!created && backupName)
            *backupName = name;
        return created;
    }
    return {Failure::Kind::FileSystemError,
            QCoreApplication::translate("ProfileFile", "no free name for %1%2.json")
                .arg(profileName, stamp)};
}

Failure createComplete(const QString &fileName, const QByteArray &contents)
{
    return Platform::createComplete(fileName, contents);
}

Result<QByteArray> readBounded(const QString &fileName)
{
    QFile file;
    if (fileName == QLatin1StringView("-")) {
        if (!file.open(stdin, QIODevice::ReadOnly))
            return Failure(Failure::Kind::FileSystemError, file.errorString());
    } else if (Failure opened = Platform::openRegular(fileName, &file)) {
        return opened;
    }
    // Asking for one byte beyond the limit tells a file of exactly 1048576 bytes, which is
    // accepted, from a larger one, without reading the rest.
    QByteArray contents = file.read(MaxProfileBytes + 1);
    if (contents.size() > MaxProfileBytes)
        return Failure(Failure::Kind::FileRefused,
                       QCoreApplication::translate("ProfileFile", "%1 is larger than %2 bytes; "
                                                                  "not a profile")
                           .arg(fileName)
                           .arg(MaxProfileBytes));
    return contents;
}

} // namespace ProfileFile

// SPDX-License-Identifier: GPL-3.0-or-later
#include "profilefileplatform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <io.h>
#include <windows.h>

namespace ProfileFile {

namespace Platform {

qsizetype maxFileNameLength(const QString &)
{
    return 255;
}

qsizetype fileNameLength(const QString &fileName)
{
    return fileName.size();
}

Failure replace(const QString &fileName, const QByteArray &contents, const Cancelled &cancelled)
{
    const QFileInfo existing(fileName);
    if (existing.exists() && !existing.isFile())
        return refused(
            QCoreApplication::translate("ProfileFile",
                                        "%1 is not a regular file; only regular files are written")
                .arg(fileName));
    if (existing.exists() && !existing.isWritable())
        return {Failure::Kind::FileNotPermitted,
                QCoreApplication::translate("ProfileFile", "%1 is read-only").arg(fileName)};
    QSaveFile file(fileName);
    const bool written =
        file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size() && file.flush();
    if (written && wasCancelled(cancelled)) {
        file.cancelWriting();
        file.commit();
        return cancelledFailure(fileName);
    }
    if (!written || !file.commit())
        return {Failure::Kind::FileSystemError,
                QStringLiteral("%1: %2").arg(fileName, file.errorString())};
    return {};
}

std::optional<Failure> createExclusive(const QString &fileName, const QByteArray &contents,
                                       const Cancelled &cancelled)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        if (file.exists())
            return std::nullopt;
        return Failure{Failure::Kind::FileSystemError,
                       QStringLiteral("%1: %2").arg(fileName, file.errorString())};
    }
    if (file.write(contents) != contents.size() || !file.flush()) {
        const QString error = file.errorString();
        file.remove();
        return Failure{Failure::Kind::FileSystemError,
                       QStringLiteral("%1: %2").arg(fileName, error)};
    }
    if (wasCancelled(cancelled)) {
        file.remove();
        return cancelledFailure(fileName);
    }
    return Failure();
}

std::optional<Failure> createComplete(const QString &fileName, const QByteArray &contents)
{
    const auto failed = [&fileName](const QString &error) {
        return Failure{Failure::Kind::FileSystemError,
                       QStringLiteral("%1: %2").arg(fileName, error)};
    };
    QString temporary;
    {
        // The temporary file object must be gone before the move: until then it may keep a
        // handle that makes the move a sharing violation.
        QTemporaryFile file(fileName + QStringLiteral(".XXXXXX"));
        file.setAutoRemove(false);
        if (!file.open())
            return failed(file.errorString());
        temporary = file.fileName();
        if (file.write(contents) != contents.size() || !file.flush()) {
            const QString error = file.errorString();
            file.close();
            QFile::remove(temporary);
            return failed(error);
        }
        ::FlushFileBuffers(HANDLE(_get_osfhandle(file.handle())));
        file.close();
    }
    // Without MOVEFILE_REPLACE_EXISTING the move fails on a taken name, in one step.
    if (::MoveFileExW(
            reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(temporary).utf16()),
            reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(fileName).utf16()),
            MOVEFILE_WRITE_THROUGH))
        return Failure();
    const DWORD error = ::GetLastError();
    QFile::remove(temporary);
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
        return std::nullopt;
    return failed(qt_error_string(int(error)));
}

Failure openRegular(const QString &fileName, QFile *file)
{
    file->setFileName(fileName);
    if (!QFileInfo(fileName).isFile())
        return refused(
            QCoreApplication::translate("ProfileFile", "%1 is not a regular file").arg(fileName));
    if (!file->open(QIODevice::ReadOnly))
        return refused(QCoreApplication::translate("ProfileFile", "cannot read %1: %2")
                           .arg(fileName, file->errorString()));
    return {};
}

} // namespace Platform

} // namespace ProfileFile

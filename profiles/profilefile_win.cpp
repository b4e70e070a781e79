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

namespace {

// Writes `contents` and hands them to the disk, as write and fsync do on Unix; false, with the
// reason in `error`, when any of it failed.
bool writeAndSync(QFileDevice &file, const QByteArray &contents, QString *error)
{
    if (file.write(contents) != contents.size() || !file.flush()) {
        *error = file.errorString();
        return false;
    }
    if (::FlushFileBuffers(HANDLE(_get_osfhandle(file.handle()))))
        return true;
    *error = qt_error_string(int(::GetLastError()));
    return false;
}

} // namespace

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
    // commit() syncs as well, but takes a failed sync for success: so the sync that counts is
    // this one.
    QString error;
    const bool written = file.open(QIODevice::WriteOnly) && writeAndSync(file, contents, &error);
    if (written && wasCancelled(cancelled)) {
        file.cancelWriting();
        file.commit();
        return cancelledFailure(fileName);
    }
    if (!written || !file.commit()) {
        if (error.isEmpty())
            error = file.errorString();
        return {Failure::Kind::FileSystemError, QStringLiteral("%1: %2").arg(fileName, error)};
    }
    return {};
}

Failure createExclusive(const QString &fileName, const QByteArray &contents,
                        const Cancelled &cancelled)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        if (file.exists())
            return nameTaken(fileName);
        return Failure{Failure::Kind::FileSystemError,
                       QStringLiteral("%1: %2").arg(fileName, file.errorString())};
    }
    QString error;
    if (!writeAndSync(file, contents, &error)) {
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

Failure createComplete(const QString &fileName, const QByteArray &contents)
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
        QString error;
        if (!writeAndSync(file, contents, &error)) {
            file.close();
            QFile::remove(temporary);
            return failed(error);
        }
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
        return nameTaken(fileName);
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

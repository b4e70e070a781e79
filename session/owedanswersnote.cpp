// SPDX-License-Identifier: GPL-3.0-or-later
#include "owedanswersnote.h"

#include "runtimefolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

constexpr char ValuesWord[] = "values ";

// Only letters and digits reach the file name.
QString fileNamePart(const QString &text)
{
    QString part;
    for (const QChar c : text)
        part.append(c.isLetterOrNumber() ? c : QChar(u'_'));
    return part;
}

// Without a folder of the user's own there is no note: one in a shared folder could be planted
// or replaced by anybody.
QString notePath(const QString &deviceIdentity)
{
    const QString folder = RuntimeFolder::path();
    if (folder.isEmpty())
        return {};
    return QDir(folder).filePath(
        QStringLiteral("gimbal-cli-owed-%1").arg(fileNamePart(deviceIdentity)));
}

} // namespace

OwedAnswersNote::OwedAnswersNote(const QString &deviceIdentity)
    : path(notePath(deviceIdentity))
{}

bool OwedAnswersNote::isLeft() const
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

QList<qint64> OwedAnswersNote::owedAt(qint64 nowMs) const
{
    QList<qint64> times;
    if (!isLeft())
        return times;
    QFile note(path);
    if (!note.open(QIODevice::ReadOnly))
        return {nowMs};
    for (const QByteArray &line : note.readAll().split('\n')) {
        bool ok = false;
        const qint64 at = line.trimmed().toLongLong(&ok);
        if (ok)
            times.append(at);
    }
    return times.isEmpty() ? QList<qint64>{nowMs} : times;
}

std::optional<qint64> OwedAnswersNote::valuesSentAt() const
{
    QFile note(path);
    if (path.isEmpty() || !note.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray &line : note.readAll().split('\n')) {
        bool ok = false;
        const qint64 at = line.startsWith(ValuesWord)
                              ? line.mid(qstrlen(ValuesWord)).trimmed().toLongLong(&ok)
                              : 0;
        if (ok)
            return at;
    }
    return std::nullopt;
}

void OwedAnswersNote::write(const QList<qint64> &sentAtMs, std::optional<qint64> valuesSentAtMs)
{
    if (path.isEmpty())
        return;
    if (sentAtMs.isEmpty()) {
        remove();
        return;
    }
    QByteArray text;
    for (const qint64 at : sentAtMs)
        text += QByteArray::number(at) + '\n';
    // A line an earlier version reads past: it is no number.
    if (valuesSentAtMs)
        text += ValuesWord + QByteArray::number(*valuesSentAtMs) + '\n';
    // Written aside and renamed into place: the old note stands until the new one does, and a
    // link someone placed there is replaced, never followed.
    QSaveFile note(path);
    if (note.open(QIODevice::WriteOnly)) {
        note.write(text);
        note.commit();
    }
}

void OwedAnswersNote::remove()
{
    if (!path.isEmpty())
        QFile::remove(path);
}

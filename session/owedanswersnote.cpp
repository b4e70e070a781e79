// SPDX-License-Identifier: GPL-3.0-or-later
#include "owedanswersnote.h"

#include "runtimefolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Lines an earlier version reads past: they are no numbers.
constexpr char ValuesWord[] = "values ";
constexpr char ReportWord[] = "report ";
constexpr char BytesWord[] = "bytes ";
constexpr char DelayWord[] = "delay ";
constexpr char WrittenOffWord[] = "written-off ";

// Only letters and digits reach the file name.
QString fileNamePart(const QString &text)
{
    QString part;
    for (const QChar c : text)
        part.append(c.isLetterOrNumber() ? c : QChar(u'_'));
    return part;
}

// Without a folder of the user's own there is no note: one in a shared folder could be planted
// or replaced by anybody. The name is the one the command line always used: a note an earlier
// version left is read.
QString notePath(const QString &folder, const QString &deviceIdentity)
{
    if (folder.isEmpty())
        return {};
    return QDir(folder).filePath(
        QStringLiteral("gimbal-cli-owed-%1").arg(fileNamePart(deviceIdentity)));
}

std::optional<qint64> numberAfter(const QByteArray &line, const char *word)
{
    if (!line.startsWith(word))
        return std::nullopt;
    bool ok = false;
    const qint64 number = line.mid(qstrlen(word)).trimmed().toLongLong(&ok);
    return ok ? std::optional(number) : std::nullopt;
}

QByteArray line(const char *word, qint64 number)
{
    return word + QByteArray::number(number) + '\n';
}

} // namespace

OwedAnswersNote::OwedAnswersNote(const QString &folder, const QString &deviceIdentity)
    : path(notePath(folder, deviceIdentity))
{}

OwedAnswersNote::OwedAnswersNote(const QString &deviceIdentity)
    : OwedAnswersNote(RuntimeFolder::path(), deviceIdentity)
{}

bool OwedAnswersNote::isLeft() const
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

RequestLedger::Handover OwedAnswersNote::read(qint64 sharedNowMs) const
{
    RequestLedger::Handover handover;
    if (!isLeft())
        return handover;
    QFile note(path);
    if (!note.open(QIODevice::ReadOnly)) {
        handover.owed = {{sharedNowMs, false}};
        return handover;
    }
    for (const QByteArray &text : note.readAll().split('\n')) {
        bool ok = false;
        if (const qint64 at = text.trimmed().toLongLong(&ok); ok)
            handover.owed.append({at, false});
        else if (const std::optional<qint64> off = numberAfter(text, WrittenOffWord))
            handover.owed.append({*off, true});
        else if (const std::optional<qint64> values = numberAfter(text, ValuesWord))
            handover.valuesSentAt = values;
        else if (const std::optional<qint64> report = numberAfter(text, ReportWord))
            handover.lastReportAt = report;
        else if (const std::optional<qint64> bytes = numberAfter(text, BytesWord))
            handover.lastBytesAt = bytes;
        else if (const std::optional<qint64> delay = numberAfter(text, DelayWord))
            handover.delayMs = *delay;
    }
    if (handover.owed.isEmpty())
        handover.owed = {{sharedNowMs, false}};
    return handover;
}

void OwedAnswersNote::write(const RequestLedger::Handover &handover)
{
    if (path.isEmpty())
        return;
    if (handover.isEmpty()) {
        remove();
        return;
    }
    QByteArray text;
    for (const RequestLedger::Owed &request : handover.owed)
        text += request.writtenOff ? line(WrittenOffWord, request.sentAtMs)
                                   : QByteArray::number(request.sentAtMs) + '\n';
    if (handover.valuesSentAt)
        text += line(ValuesWord, *handover.valuesSentAt);
    if (handover.lastReportAt)
        text += line(ReportWord, *handover.lastReportAt);
    if (handover.lastBytesAt)
        text += line(BytesWord, *handover.lastBytesAt);
    if (handover.delayMs >= 0)
        text += line(DelayWord, handover.delayMs);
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

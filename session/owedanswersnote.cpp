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
// The space at the end belongs to the word: it separates word and value when writing, and is
// matched along with the word when reading.
constexpr char ReportWord[] = "report ";
constexpr char BytesWord[] = "bytes ";
constexpr char DelayWord[] = "delay ";
constexpr char WrittenOffWord[] = "written-off ";
constexpr char HeldWord[] = "held ";
constexpr char FlashWord[] = "flash ";
constexpr char SentWord[] = "sent ";
// A value not known.
constexpr char UnknownMark = '?';

// Only letters and digits reach the file name.
QString fileNamePart(const QString &text)
{
    // Each other character becomes one underscore: "a:1-2" gives "a_1_2".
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
    // An empty path stands for having no note at all; isLeft(), write() and remove() test for it
    // before touching a file.
    if (folder.isEmpty())
        return {};
    return QDir(folder).filePath(
        QStringLiteral("gimbal-cli-owed-%1").arg(fileNamePart(deviceIdentity)));
}

// None both for a line of another word and for one whose number does not parse, so read() simply
// goes on to its next test.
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

// One entry a position; none when the line is not of `word`, or of another table's size.
std::optional<DeviceRecord::KnownValues> valuesAfter(const QByteArray &line, const char *word)
{
    if (!line.startsWith(word))
        return std::nullopt;
    // simplified() folds runs of whitespace into single spaces, so that split() gives one word a
    // value and the count below can be trusted to line up with the positions.
    const QList<QByteArray> words = line.mid(qstrlen(word)).simplified().split(' ');
    if (words.size() != Protocol::ParameterCount)
        return std::nullopt;
    DeviceRecord::KnownValues values;
    for (int position = 0; position < Protocol::ParameterCount; ++position) {
        // An unknown value leaves its entry empty and the line still counts, while a word that is
        // no number rejects the whole line.
        if (words[position] == QByteArray(1, UnknownMark))
            continue;
        bool ok = false;
        values[position] = words[position].toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    return values;
}

// The reverse of valuesAfter(): values 5, unknown and -3 after `HeldWord` give "held 5 ? -3". The
// order of the words is all that ties a value to its position.
QByteArray valuesLine(const char *word, const DeviceRecord::KnownValues &values)
{
    QByteArrayList words;
    for (const std::optional<qint32> &value : values)
        words.append(value ? QByteArray::number(*value) : QByteArray(1, UnknownMark));
    return word + words.join(' ') + '\n';
}

// WireValues has no way to mark an entry as unknown, so a single gap makes the whole set none
// rather than passing a zero for the device's value.
std::optional<Protocol::WireValues> wholly(const std::optional<DeviceRecord::KnownValues> &known)
{
    if (!known)
        return std::nullopt;
    Protocol::WireValues values{};
    for (int position = 0; position < Protocol::ParameterCount; ++position) {
        if (!(*known)[position])
            return std::nullopt;
        values[position] = *(*known)[position];
    }
    return values;
}

QList<int> positionsAfter(const QByteArray &line)
{
    QList<int> positions;
    for (const QByteArray &word : line.mid(qstrlen(SentWord)).simplified().split(' ')) {
        bool ok = false;
        const int position = word.toInt(&ok);
        // Unlike a line of values, a bad word here is skipped alone: "sent 3 x -1" gives just 3.
        // The range test matters because firstReport() indexes the flash record with these
        // positions.
        if (ok && position >= 0 && position < Protocol::ParameterCount)
            positions.append(position);
    }
    return positions;
}

// Requests are written in the order handed over and read() appends them in file order, so the
// oldest stays first. One sent at 1000 and one written off, sent at 2000, give "1000" and
// "written-off 2000".
QByteArray handoverText(const RequestLedger::Handover &handover)
{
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
    // A negative delay means not known; with no line for it, read() leaves the default of -1 in
    // place.
    if (handover.delayMs >= 0)
        text += line(DelayWord, handover.delayMs);
    return text;
}

QByteArray recordText(const DeviceRecord &record)
{
    QByteArray text;
    // Held values are widened to known ones so that both lines share one format; wholly() narrows
    // them again on reading.
    if (record.held)
        text += valuesLine(HeldWord, DeviceRecord::allKnown(*record.held));
    if (record.flash)
        text += valuesLine(FlashWord, *record.flash);
    if (!record.sentUnreported.isEmpty()) {
        QByteArrayList positions;
        for (const int position : record.sentUnreported)
            positions.append(QByteArray::number(position));
        text += SentWord + positions.join(' ') + '\n';
    }
    return text;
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

// Tells two cases apart that read() must treat differently: no note gives an empty list, a note
// that cannot be opened gives none.
std::optional<QList<QByteArray>> OwedAnswersNote::lines() const
{
    if (!isLeft())
        return QList<QByteArray>();
    QFile note(path);
    if (!note.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The newline that ends the text leaves an empty last entry, which none of the parsers
    // accepts.
    return note.readAll().split('\n');
}

RequestLedger::Handover OwedAnswersNote::read(qint64 sharedNowMs) const
{
    RequestLedger::Handover handover;
    if (!isLeft())
        return handover;
    const std::optional<QList<QByteArray>> noteLines = lines();
    // What an unreadable note says is owed cannot be known, so one request sent just now is
    // assumed: the next program then waits for an answer instead of taking a late one for its own.
    if (!noteLines) {
        handover.owed = {{sharedNowMs, false}};
        return handover;
    }
    for (const QByteArray &text : *noteLines) {
        bool ok = false;
        // A bare number is a request still waited for. The worded lines fail this parse and fall
        // through to the tests below, so the order of lines matters only among the requests; of a
        // repeated worded time, the last one stands.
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
    // A note that keeps a record is kept while nothing is owed.
    if (handover.owed.isEmpty() && readRecord().isEmpty())
        handover.owed = {{sharedNowMs, false}};
    return handover;
}

DeviceRecord OwedAnswersNote::readRecord() const
{
    DeviceRecord record;
    // A note that cannot be opened gives an empty record here, the same as no note.
    for (const QByteArray &text : lines().value_or(QList<QByteArray>())) {
        if (const auto held = valuesAfter(text, HeldWord))
            record.held = wholly(held);
        else if (const auto flash = valuesAfter(text, FlashWord))
            record.flash = flash;
        else if (text.startsWith(SentWord))
            record.sentUnreported = positionsAfter(text);
    }
    return record;
}

void OwedAnswersNote::write(const RequestLedger::Handover &handover, const DeviceRecord &record)
{
    if (path.isEmpty())
        return;
    // A handover counts as empty when no request is owed, even if it carries times or a delay, so
    // those alone do not keep a note.
    if (handover.isEmpty() && record.isEmpty()) {
        remove();
        return;
    }
    // Nothing owed hands on no times: the next one starts as after a note that was removed.
    QByteArray text = handover.isEmpty() ? QByteArray() : handoverText(handover);
    // With nothing owed the text holds record lines only; read() finds that record and so does not
    // assume a request for it.
    text += recordText(record);
    // Written aside and renamed into place: the old note stands until the new one does, and a
    // link someone placed there is replaced, never followed.
    QSaveFile note(path);
    // When the file cannot be opened nothing is replaced and the caller is not told. The new text
    // takes the note's place only at commit(), which gives up if a write before it failed.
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

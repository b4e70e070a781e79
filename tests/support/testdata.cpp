// SPDX-License-Identifier: GPL-3.0-or-later
#include "testdata.h"

#include "conversation.h"

#include <QFile>

namespace TestData {

// Builds the reports, values and profile text that tests feed to the tools. Changed reports start
// from one standard set of fifteen wire values: valuesWith() changes numbers before they are
// formatted, while reportWith() edits the finished line and so can hold words that are no numbers.
Protocol::WireValues standardValues()
{
    return {20000, 290, 12000, 18000, 310, 10000, 120, 110, -45, 45, -30, 30, -300, 500, 7};
}

Protocol::WireValues valuesWith(std::initializer_list<std::pair<int, qint32>> changes)
{
    Protocol::WireValues values = standardValues();
    for (const auto &[position, value] : changes)
        values[position] = value;
    return values;
}

QByteArray reportOf(const Protocol::WireValues &values)
{
    return Protocol::reportLine(values, "\r\n");
}

QByteArray reportWith(const QList<QPair<int, QByteArray>> &words, const QByteArray &marker)
{
    // Positions count words from 0, so 4 is the 310. The last word is the marker and is replaced
    // even when `words` names it.
    QByteArrayList parts = reportOf().trimmed().split(' ');
    for (const auto &[position, word] : words)
        parts[position] = word;
    parts.last() = marker;
    return parts.join(' ') + "\r\n";
}

QByteArray fileContents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size() &&
           file.flush();
}

QByteArray handWrittenProfile()
{
    // All fifteen values differ from standardValues(), so a loaded profile can be told from the
    // default. Tests replace exact pieces of this text, so its spacing matters too.
    return R"({"format": "gimbal-config-profile", "version": 1, "saved": "2026-01-01T00:00:00Z",
  "parameters": {"gyroPitchKp": 21000, "gyroPitchKi": 295, "gyroPitchKd": 11000,
  "gyroRollKp": 17000, "gyroRollKi": 305, "gyroRollKd": 9000, "maxPWMmotorPitch": 100,
  "maxPWMmotorRoll": 101, "minRCPitch": -40, "maxRCPitch": 40, "minRCRoll": -20,
  "maxRCRoll": 20, "angleOffsetRoll": -150, "angleOffsetPitch": 250, "accTimeConstant": 6}})";
}

} // namespace TestData

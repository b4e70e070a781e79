// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QFile>

// Records every byte sent and every chunk received, with a timestamp and the direction, so that a
// conversation with a controller that will not answer can be attached to a bug report.
class TrafficLog
{
public:
    explicit TrafficLog(const QString &fileName);

    bool open();
    QString fileName() const { return name; }
    QString errorString() const { return openError.isEmpty() ? file.errorString() : openError; }
    // A record could not be written (full disk): the log is incomplete. Said once on stderr.
    bool hasFailed() const { return failed; }

    void recordSent(const QByteArray &bytes);
    void recordReceived(const QByteArray &bytes);

    // Control bytes, backslash, quote and non-ASCII bytes become C-style escapes.
    static QByteArray escaped(const QByteArray &bytes);

private:
    // Each platform's way of opening the file for appending.
    bool openFile();
    void record(const char *direction, const QByteArray &bytes);

    void write(const QByteArray &text);

    // QFile forgets the name when it takes over a descriptor.
    QString name;
    QFile file;
    QElapsedTimer clock;
    bool failed = false;
    QString openError;
};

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
    QString errorString() const { return file.errorString(); }

    void recordSent(const QByteArray &bytes);
    void recordReceived(const QByteArray &bytes);

    // Control bytes, backslash, quote and non-ASCII bytes become C-style escapes.
    static QByteArray escaped(const QByteArray &bytes);

private:
    void record(const char *direction, const QByteArray &bytes);

    QFile file;
    QElapsedTimer clock;
};

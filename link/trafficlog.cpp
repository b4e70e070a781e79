// SPDX-License-Identifier: GPL-3.0-or-later
#include "trafficlog.h"

#include <QCoreApplication>
#include <QDateTime>

#include <cstdio>

// Appends one line of text to a file for each chunk of traffic, stamped with the milliseconds
// since open() and the direction. open() has to succeed first: while the file is closed, records
// are dropped silently. All text passes through write(), whose first failure sets a flag that
// stops later records.
TrafficLog::TrafficLog(const QString &fileName)
    : name(fileName)
    , file(fileName)
{}

bool TrafficLog::open()
{
    if (!openFile())
        return false;
    clock.start();
    const QByteArray started = QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8();
    // A header that cannot be written does not make open() fail: it still returns true, with the
    // log already marked as failed.
    write("# gimbal traffic log started " + started + "; ms since start, direction, bytes\n");
    return true;
}

void TrafficLog::recordSent(const QByteArray &bytes)
{
    record("TX", bytes);
}

void TrafficLog::recordReceived(const QByteArray &bytes)
{
    record("RX", bytes);
}

QByteArray TrafficLog::escaped(const QByteArray &bytes)
{
    QByteArray text;
    text.reserve(bytes.size() + bytes.size() / 4);
    for (const char c : bytes) {
        const auto byte = uchar(c);
        switch (byte) {
        case '\n':
            text += "\\n";
            break;
        case '\r':
            text += "\\r";
            break;
        case '\t':
            text += "\\t";
            break;
        case '\\':
            text += "\\\\";
            break;
        case '"':
            text += "\\\"";
            break;
        default:
            // Two hex digits at least, so 0x07 becomes \x07 and 0xFF becomes \xff.
            if (byte < 0x20 || byte >= 0x7F)
                text += "\\x" + QByteArray::number(byte, 16).rightJustified(2, '0');
            else
                text += c;
        }
    }
    return text;
}

void TrafficLog::record(const char *direction, const QByteArray &bytes)
{
    if (!file.isOpen() || failed)
        return;
    // Milliseconds with three decimals: 1234567 ns is written as 1.235.
    const QByteArray stamp = QByteArray::number(clock.nsecsElapsed() / 1e6, 'f', 3);
    write(stamp + ' ' + direction + " \"" + escaped(bytes) + "\"\n");
}

void TrafficLog::write(const QByteArray &text)
{
    // One write(2) per record: cheap next to the line's speed, and nothing is lost on a crash.
    if (file.write(text) == text.size() && file.flush())
        return;
    // Tested before the flag is set below, so the message appears once.
    if (!failed)
        std::fprintf(stderr, "%s: the traffic log %s could not be written (%s); it is incomplete\n",
                     qPrintable(QCoreApplication::applicationName()), qPrintable(name),
                     qPrintable(file.errorString()));
    failed = true;
}

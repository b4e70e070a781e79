// SPDX-License-Identifier: GPL-3.0-or-later
// How long an edit takes to leave the window while the line floods it with random bytes: the
// window connected to a pseudo-terminal, a flood from another thread, an Up key posted to a box
// every 250 ms, timed until its set-parameter line reaches the far end.
#include "lineflood.h"
#include "testdata.h"
#include "windowharness.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTest>

#include <algorithm>
#include <cstdio>

namespace {

qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// The milliseconds until the edit's line is out, or -1 when it did not come within 5 s.
double timeOneEdit(WindowHarness &h, QSpinBox *box)
{
    if (box->value() == box->maximum())
        box->setValue(0);
    QElapsedTimer editing;
    editing.start();
    QCoreApplication::postEvent(box, new QKeyEvent(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier));
    QByteArray sent;
    while (!(sent.contains("vmp accTimeConstant ") && sent.endsWith('\n'))) {
        const QByteArray more = h.sentBytes(1, 5000);
        if (more.isEmpty())
            return -1;
        sent += more;
    }
    return double(editing.nsecsElapsed()) / 1e6;
}

void measure(bool fullSpeed, int seconds)
{
    ConnectedWindow h;
    QSpinBox *box = h.spinBox("accspinBox");
    QList<double> times;
    int lost = 0;
    qint64 residentAfterWarmUp = 0;
    {
        LineFlood flood(h.controller().fileDescriptor(), fullSpeed);
        QElapsedTimer running;
        running.start();
        while (running.elapsed() < seconds * 1000) {
            QTest::qWait(250);
            if (residentAfterWarmUp == 0 && running.elapsed() > 2000)
                residentAfterWarmUp = residentKiB();
            const double ms = timeOneEdit(h, box);
            if (ms < 0)
                ++lost;
            else
                times.append(ms);
        }
    }
    std::sort(times.begin(), times.end());
    const double median = times.isEmpty() ? 0 : times[times.size() / 2];
    const double slowest = times.isEmpty() ? 0 : times.last();
    std::printf("%-28s edits %3lld  median %6.2f ms  slowest %7.2f ms  not out %d  "
                "resident growth %lld KiB\n",
                fullSpeed ? "as fast as the line takes it" : "115200 baud", qint64(times.size()),
                median, slowest, lost, residentKiB() - residentAfterWarmUp);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(3, atoi(argv[1])) : 10;
    measure(false, seconds);
    measure(true, seconds);
    return 0;
}

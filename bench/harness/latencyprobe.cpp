// SPDX-License-Identifier: GPL-3.0-or-later
// latency-probe [RUNS]: the real MainWindow on the X server in $DISPLAY, its port a
// pseudo-terminal that this program plays. Measures
//  - reply latency: last byte of a parameter report written -> Write button enabled, split into
//    the bytes reaching the port and the window's own work;
//  - edit latency: an Up key sent through the X server -> the set-parameter line arriving.
#include "mainwindow.h"
#include "pseudoterminalpair.h"
#include "seriallink.h"
#include "testdata.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Works on its own copy, so the caller's order stays. An even count gives the upper of the two
// middle values: with 50 samples, index 25, the 26th smallest. No samples give 0.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Reads until at least `expected` bytes have come, perhaps more, since one read takes up to 512.
// `expected` must not exceed what the window is going to send, or the loop goes on.
QByteArray drain(int fd, qsizetype expected)
{
    QByteArray bytes;
    char buffer[512];
    while (bytes.size() < expected) {
        // The window lives on this same thread, so it can only send while events are processed
        // here.
        QCoreApplication::processEvents();
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0)
            bytes.append(buffer, n);
    }
    return bytes;
}

// Records when the next line from the window arrives, from a thread of its own.
class LineWatcher
{
public:
    explicit LineWatcher(int fd)
        : thread([this, fd] { run(fd); })
    {}
    // The order matters: the flag lets run() leave its loop, then join() waits for it. A
    // std::thread destroyed while still joinable would terminate the program.
    ~LineWatcher()
    {
        stop = true;
        thread.join();
    }
    bool arrived() const { return lineArrived; }
    // Meaningful only once arrived() has returned true: the time is written before the atomic flag
    // is set, so seeing the flag makes the plain field readable from the other thread.
    Clock::time_point arrival() const { return arrivalTime; }
    void reset() { lineArrived = false; }

private:
    void run(int fd)
    {
        char buffer[512];
        while (!stop) {
            pollfd readable{fd, POLLIN, 0};
            // The 20 ms limit bounds how long the destructor waits when no bytes come: each
            // timeout leads back to the check of `stop`.
            if (::poll(&readable, 1, 20) <= 0)
                continue;
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            // A line counts when the read holding its newline returns, even if it began in an
            // earlier read. Later lines are read and dropped until reset(), so the first time is
            // kept.
            if (n > 0 && std::find(buffer, buffer + n, '\n') != buffer + n && !lineArrived) {
                arrivalTime = Clock::now();
                lineArrived = true;
            }
        }
    }
    std::atomic<bool> stop{false};
    std::atomic<bool> lineArrived{false};
    Clock::time_point arrivalTime;
    // Declared last because members are initialised in this order: run() may start at once and
    // uses the flags above.
    std::thread thread;
};

// Sends a press and a release from a separate X connection, so the key takes the way through the
// server instead of being posted inside Qt.
void sendKey(Display *display, Window window, KeySym key)
{
    XEvent event = {};
    event.xkey.type = KeyPress;
    event.xkey.display = display;
    event.xkey.window = window;
    event.xkey.root = DefaultRootWindow(display);
    event.xkey.time = CurrentTime;
    event.xkey.same_screen = True;
    event.xkey.keycode = XKeysymToKeycode(display, key);
    XSendEvent(display, window, True, KeyPressMask, &event);
    event.xkey.type = KeyRelease;
    XSendEvent(display, window, True, KeyReleaseMask, &event);
    // Xlib buffers requests; without the flush the key could wait here while the caller is already
    // timing it.
    XFlush(display);
}

} // namespace

int main(int argc, char *argv[])
{
    // The read-backs' history goes into a scratch folder, not the user's.
    QTemporaryDir scratch;
    // Set before the application and the window exist, so that the path is in place when they look
    // for their data folder.
    qputenv("XDG_DATA_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("data"))));
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 50;

    PseudoTerminalPair pty;
    if (!pty.isValid())
        return 1;
    const int controller = pty.fileDescriptor();

    MainWindow window(QStringList{pty.devicePath()});
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("OpenpushButton")),
                      Qt::LeftButton);
    auto *link = window.findChild<SerialLink *>();
    auto *writeButton = window.findChild<QPushButton *>(QStringLiteral("WritepushButton"));

    const QByteArray report = TestData::standardReport;
    std::vector<double> total, arrival, afterArrival;
    for (int run = 0; run < runs; ++run) {
        // Disabled by hand so that the button becoming enabled again marks the moment the window
        // has dealt with this run's report.
        writeButton->setEnabled(false);
        // Asks for the parameters as the read-back timer does when it fires.
        emit window.controller().readBackDue();
        // The request has to be out before the report is written: the controller takes a report
        // only as the answer to a request.
        drain(controller, 10);
        Clock::time_point lastByteArrived{};
        // Overwritten at each arrival, so a report that comes in several pieces leaves the time of
        // its last piece. The lambda refers to this run's local variable, hence the disconnect
        // below.
        const auto connection = QObject::connect(link, &SerialLink::bytesArrived,
                                                 [&] { lastByteArrived = Clock::now(); });
        // Taken before the write, so the time the write itself needs counts towards the arrival
        // part.
        const Clock::time_point written = Clock::now();
        pty.write(report);
        while (!writeButton->isEnabled())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const Clock::time_point enabled = Clock::now();
        QObject::disconnect(connection);
        total.push_back(msBetween(written, enabled));
        arrival.push_back(msBetween(written, lastByteArrived));
        afterArrival.push_back(msBetween(lastByteArrived, enabled));
    }
    // Within a run the two parts add up to the total, such as 1.2 + 1.8 = 3.0 ms. The three
    // medians are taken separately and may come from different runs, so the printed parts need not
    // add up exactly.
    std::printf("reply latency, median of %d: %.2f ms = bytes reach the port %.2f ms + the "
                "window's work %.2f ms\n",
                runs, median(total), median(arrival), median(afterArrival));

    Display *display = XOpenDisplay(nullptr);
    auto *box = window.findChild<QSpinBox *>(QStringLiteral("accspinBox"));
    window.activateWindow();
    // Qt hands a key to the window's focus widget, so the box needs the focus before the first
    // key; the wait gives the activation time to go through.
    box->setFocus();
    QTest::qWait(200);
    std::vector<double> edits;
    {
        // From here the watcher's thread reads the descriptor, so drain() must not be used while
        // it lives. The enclosing block joins the thread before the results are printed.
        LineWatcher watcher(controller);
        for (int run = 0; run < runs; ++run) {
            // At the maximum an Up key changes nothing, so no line would come and the wait below
            // would not end.
            if (box->value() == box->maximum())
                box->setValue(0);
            // Gives a line caused by setValue() or by the previous key time to arrive, so that
            // reset() clears it and it is not taken for this key's answer.
            QTest::qWait(20);
            watcher.reset();
            const Clock::time_point pressed = Clock::now();
            sendKey(display, Window(window.winId()), XK_Up);
            // The watcher stamps the arrival itself, so the millisecond this loop may spend on
            // events does not add to the result.
            while (!watcher.arrived())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            edits.push_back(msBetween(pressed, watcher.arrival()));
        }
    }
    // Sorted for the maximum, which back() then gives; median() sorts its own copy.
    std::sort(edits.begin(), edits.end());
    std::printf("edit latency, key through the X server to line at the controller, median of "
                "%d: %.2f ms (max %.2f ms)\n",
                runs, median(edits), edits.back());
    XCloseDisplay(display);
    return 0;
}

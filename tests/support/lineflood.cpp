// SPDX-License-Identifier: GPL-3.0-or-later
#include "lineflood.h"

#include "waits.h"

#include <QByteArray>

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <random>
#include <unistd.h>

// Sends pseudo-random bytes from a second thread, which shares the atomics stop and written with
// its owner and is declared after them so that both exist before it starts.
LineFlood::LineFlood(int fd, bool fullSpeed)
    : writer([this, fd, fullSpeed] { run(fd, fullSpeed); })
{}

LineFlood::~LineFlood()
{
    stop = true;
    writer.join();
}

void LineFlood::run(int fd, bool fullSpeed)
{
    std::mt19937 random(7);
    // 115 bytes every 10 ms make 11500 a second, about 115200 baud at ten bits a byte.
    QByteArray bytes(fullSpeed ? 4096 : 115, Qt::Uninitialized);
    while (!stop) {
        for (char &byte : bytes)
            byte = char(random());
        qsizetype done = 0;
        while (done < bytes.size() && !stop) {
            // The wait ends after 50 ms so that stop is still noticed while the other end reads
            // nothing.
            pollfd writable{fd, POLLOUT, 0};
            if (::poll(&writable, 1, 50) <= 0)
                continue;
            const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (n > 0) {
                done += n;
                written += n;
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                return;
            }
        }
        if (!fullSpeed)
            Waits::paceThisThread(10);
    }
}

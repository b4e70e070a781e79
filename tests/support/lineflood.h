// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <thread>

// The far end of a line sending random bytes from a thread of its own, either at 115200 baud
// (11.5 KB/s) or as fast as the pseudo-terminal takes them, until it is destroyed.
class LineFlood
{
public:
    LineFlood(int fd, bool fullSpeed);
    ~LineFlood();

    // Bytes the line has taken so far: it grows only while the other end reads.
    long long bytesWritten() const { return written; }

private:
    void run(int fd, bool fullSpeed);

    std::atomic<bool> stop{false};
    std::atomic<long long> written{0};
    std::thread writer;
};

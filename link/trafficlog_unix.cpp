// SPDX-License-Identifier: GPL-3.0-or-later
#include "trafficlog.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

bool TrafficLog::openFile()
{
    // Without a reader, opening a FIFO would wait forever; refuse it instead of hanging.
    const int fd = ::open(QFile::encodeName(name).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) {
        openError = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // O_APPEND is set on the descriptor already; QFile's Append would seek, which a terminal
    // (a log shown live on another one) refuses.
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered,
                   QFileDevice::AutoCloseHandle)) {
        openError = file.errorString();
        ::close(fd);
        return false;
    }
    return true;
}

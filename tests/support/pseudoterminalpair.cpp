// SPDX-License-Identifier: GPL-3.0-or-later
#include "pseudoterminalpair.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

// Opens a pseudo-terminal, keeps the controller's end and hands out the device end by path, so a
// test can play the far side of a serial line. The descriptor is the state the methods share. It
// is non-blocking, so a read takes what is there and returns, while writes and longer reads wait
// in poll(). A value of -1 marks a pair that failed to open or was closed.
PseudoTerminalPair::PseudoTerminalPair()
{
    termios raw{};
    cfmakeraw(&raw);
    int deviceFd = -1;
    char name[256] = {};
    if (::openpty(&controllerFd, &deviceFd, name, &raw, nullptr) != 0) {
        controllerFd = -1;
        return;
    }
    ::close(deviceFd);
    ::fcntl(controllerFd, F_SETFL, ::fcntl(controllerFd, F_GETFL) | O_NONBLOCK);
    ::fcntl(controllerFd, F_SETFD, FD_CLOEXEC);
    path = QString::fromLocal8Bit(name);
}

PseudoTerminalPair::~PseudoTerminalPair()
{
    closeControllerEnd();
}

void PseudoTerminalPair::write(const QByteArray &bytes)
{
    qsizetype done = 0;
    // A full buffer gives EAGAIN and a wait of up to a second before the next try. EINTR tries
    // again at once, and any other result drops the remaining bytes.
    while (done < bytes.size()) {
        const ssize_t n =
            ::write(controllerFd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
        } else if (n < 0 && errno == EAGAIN) {
            pollfd waitFor{controllerFd, POLLOUT, 0};
            ::poll(&waitFor, 1, 1000);
        } else if (!(n < 0 && errno == EINTR)) {
            return;
        }
    }
}

QByteArray PseudoTerminalPair::readAvailable()
{
    QByteArray bytes;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(controllerFd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, n);
    return bytes;
}

QByteArray PseudoTerminalPair::readAtLeast(qsizetype expected, int timeoutMs)
{
    QByteArray bytes = readAvailable();
    const QDeadlineTimer deadline(timeoutMs);
    // The result can be longer than `expected`, or shorter once the deadline passes.
    while (bytes.size() < expected && !deadline.hasExpired()) {
        // The tool's writes leave from its event loop, which runs in this thread.
        QCoreApplication::processEvents();
        pollfd waitFor{controllerFd, POLLIN, 0};
        ::poll(&waitFor, 1, 5);
        bytes += readAvailable();
    }
    return bytes;
}

void PseudoTerminalPair::closeControllerEnd()
{
    // The -1 set below makes a second call, such as the destructor's, do nothing.
    if (controllerFd >= 0)
        ::close(controllerFd);
    controllerFd = -1;
}

termios PseudoTerminalPair::lineSettings() const
{
    // On Linux the controller's end reports the settings of the device end.
    termios settings{};
    ::tcgetattr(controllerFd, &settings);
    return settings;
}

void PseudoTerminalPair::setLineSettings(const termios &settings)
{
    ::tcsetattr(controllerFd, TCSANOW, &settings);
}

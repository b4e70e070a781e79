// SPDX-License-Identifier: GPL-3.0-or-later
#include "pseudoterminal.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

PseudoTerminal::PseudoTerminal(QObject *parent)
    : QObject(parent)
{}

// The notifier goes first, so that it never watches a descriptor that is already closed.
PseudoTerminal::~PseudoTerminal()
{
    delete notifier;
    if (masterFd >= 0)
        ::close(masterFd);
    if (slaveFd >= 0)
        ::close(slaveFd);
}

// Meant to be called once per object: a second call would overwrite the descriptors and the
// notifier.
bool PseudoTerminal::open(bool watchOpens)
{
    // Raw mode turns off echo, line editing and newline translation, so bytes pass in both
    // directions unchanged.
    termios raw{};
    cfmakeraw(&raw);
    char name[256] = {};
    if (::openpty(&masterFd, &slaveFd, name, &raw, nullptr) != 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    ::fcntl(masterFd, F_SETFL, ::fcntl(masterFd, F_GETFL) | O_NONBLOCK);
    ::fcntl(masterFd, F_SETFD, FD_CLOEXEC);
    ::fcntl(slaveFd, F_SETFD, FD_CLOEXEC);
    path = QString::fromLocal8Bit(name);
    notifier = new QSocketNotifier(masterFd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &PseudoTerminal::readAvailable);
    if (watchOpens) {
        ::close(slaveFd);
        slaveFd = -1;
        // A hung-up master is always readable: read only while somebody has the device open.
        notifier->setEnabled(false);
        // Polled every 5 ms; a device opened and closed again between two polls goes unnoticed.
        openWatch = new QTimer(this);
        openWatch->setInterval(5);
        connect(openWatch, &QTimer::timeout, this, &PseudoTerminal::checkOpenState);
        openWatch->start();
    }
    return true;
}

void PseudoTerminal::checkOpenState()
{
    // The timeout of 0 keeps the event loop from blocking. poll() reports POLLHUP without being
    // asked for it.
    pollfd master{masterFd, POLLIN, 0};
    if (::poll(&master, 1, 0) < 0)
        return;
    const bool open = !(master.revents & POLLHUP);
    // Acts on changes only, so deviceOpened is emitted once per opening and not at every poll.
    if (open == deviceOpen)
        return;
    deviceOpen = open;
    notifier->setEnabled(open);
    if (open)
        emit deviceOpened();
}

void PseudoTerminal::write(const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(masterFd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return; // the tool is not reading; a real controller would drop the bytes too
    }
}

void PseudoTerminal::readAvailable()
{
    char buffer[4096];
    // Reads until nothing is left; an error other than EINTR, a hang-up included, also ends the
    // loop. The chunks follow the buffer, not the lines, so a receiver must join them.
    for (;;) {
        const ssize_t n = ::read(masterFd, buffer, sizeof buffer);
        if (n > 0) {
            emit received(QByteArray(buffer, n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return;
    }
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A last resort for the serial ports' lock files. The programs close their ports, and the lock
// files go with them, whenever they end through their own code; but a process that is killed,
// crashes or is ended with _exit() (Qt's Wayland platform does that when the compositor goes)
// leaves them behind, and the lock folder is sticky: no other user can open the port until the
// file is removed. A small process, forked when the first port is opened, waits for this one to
// end and then removes this user's lock files that still name it: their pid is this process's and,
// when a process has that pid now, it started when this one did, so a program that got the pid
// since keeps its lock.
namespace PortLockSweeper {

// Starts the companion once per process; later calls do nothing. Called before a port is
// opened (so never on the way to the first paint of the window): the companion then runs only
// async-signal-safe code, as the process may have other threads.
void start();

} // namespace PortLockSweeper

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How the programs' signal watches take over SIGINT, SIGTERM and SIGHUP, and give them back
// (Unix only).
namespace UnixSignals {

using Handler = void (*)(int);

// Installs `handler` for each of the signal numbers, except one the program was started with
// ignored (nohup): that stays ignored. A second signal of the same kind ends the program at once,
// for when it is stuck.
void install(const int *numbers, int count, Handler handler);
// Puts back the default action wherever `handler` is still installed.
void restore(const int *numbers, int count, Handler handler);

} // namespace UnixSignals

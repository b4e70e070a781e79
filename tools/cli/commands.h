// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "controllersteps.h"

// The commands. A command's check, where it has one, looks at its arguments before the port is
// opened; its run gets the controller's report when the table says it reads one first.
namespace Commands {

// Device commands (devicecommands.cpp).
int ports(Context &context, const Reading &);
int find(Context &context, const Reading &);
int read(Context &context, const Reading &reading);
int checkSet(Context &context);
int set(Context &context, const Reading &reading);
int write(Context &context, const Reading &reading);
int calibrate(Context &context, const Reading &reading);
int help(Context &context, const Reading &);

// Profile commands (profilecommands.cpp).
int checkSave(Context &context);
int save(Context &context, const Reading &reading);
int checkProfileFile(Context &context);
int load(Context &context, const Reading &reading);
int diff(Context &context, const Reading &reading);
int history(Context &context, const Reading &);
int checkRestore(Context &context);
int restore(Context &context, const Reading &reading);

} // namespace Commands

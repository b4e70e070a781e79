// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The folder for what a program keeps while it runs (the single-copy lock, the owed-answers
// note): one that only this user can enter, so that nobody else can plant, take or replace a
// file there. On Unix it is $XDG_RUNTIME_DIR when that is this user's with mode 0700, else
// <temp>/gimbal-config-<uid>, made 0700 and checked; on Windows the user's own temporary folder.
namespace RuntimeFolder {

struct Choice
{
    QString path;
    // Why no folder could be had, when path is empty.
    QString problem;
};

// Looks afresh and prints nothing.
Choice choose();

// The folder of this process, chosen once; empty when there is none, and then the reason is
// printed once on stderr.
QString path();

} // namespace RuntimeFolder

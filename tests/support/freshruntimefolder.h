// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTemporaryDir>

// A new device in a test is a new device to the programs too: while this lives, they (this
// process and the programs it starts) keep their runtime files, such as what a device still
// owes, in a folder of its own, so a pseudo-terminal number used again by a later case
// inherits nothing an earlier one left.
class FreshRuntimeFolder
{
public:
    FreshRuntimeFolder();

    QString path() const { return folder.path(); }

private:
    QTemporaryDir folder;
};

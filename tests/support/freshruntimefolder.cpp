// SPDX-License-Identifier: GPL-3.0-or-later
#include "freshruntimefolder.h"

#include "cliprocess.h"

FreshRuntimeFolder::FreshRuntimeFolder()
{
    // qFatal() ends the process, so no case goes on with shared runtime files.
    if (!folder.isValid() || !useFreshRuntimeFolder(folder.path()))
        qFatal("no fresh runtime folder for a new device");
}

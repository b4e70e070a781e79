// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtimefolder.h"

#include <QCoreApplication>

#include <cstdio>

namespace RuntimeFolder {

QString path()
{
    // The static is initialised by the first call, and concurrent callers wait for it. A failure
    // is kept as well: the empty path is returned from then on, even if a usable folder appears
    // later, and the message is not repeated.
    static const QString chosen = [] {
        const Choice choice = choose();
        if (choice.path.isEmpty())
            std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()),
                         qPrintable(QCoreApplication::translate(
                                        "RuntimeFolder", "no private runtime folder: %1; going "
                                                         "on without the files kept there")
                                        .arg(choice.problem)));
        return choice.path;
    }();
    return chosen;
}

} // namespace RuntimeFolder

// SPDX-License-Identifier: GPL-3.0-or-later
// Asks for the single-instance guard in a process of its own and reports the answer on stdout:
// "acquired", "held" or "unavailable". With --hold it keeps the guard until stdin closes. The
// folder "-" stands for the user's runtime folder.
#include "instanceguard.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const QString directory = arguments.value(1) == QLatin1String("-")
                                  ? InstanceGuard::defaultDirectory()
                                  : arguments.value(1);
    InstanceGuard guard(QStringLiteral("my_app_id"), directory);
    const char *answers[] = {"acquired", "held", "unavailable"};
    std::printf("%s\n", answers[int(guard.acquire())]);
    std::fflush(stdout);
    if (arguments.contains(QStringLiteral("--hold"))) {
        char buffer[64];
        while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
        }
    }
    return 0;
}

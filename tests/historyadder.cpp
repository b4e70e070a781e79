// SPDX-License-Identifier: GPL-3.0-or-later
// Adds entries to a history in a process of its own, as gimbal-cli and the window do, so that
// several can add at once: history-adder FOLDER PORT COUNT [--same-moment]. It waits for a line
// on stdin before it starts, then adds COUNT entries of values it has not added before and
// prints how many were added. With --same-moment every entry carries the same time.
#include "historystore.h"

#include <QCoreApplication>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 4)
        return 2;
    HistoryStore store(arguments.at(1));
    if (arguments.contains(QStringLiteral("--same-moment"))) {
        const QDateTime moment(QDate(2026, 12, 15), QTime(21, 0), Qt::UTC);
        store.setClock([moment] { return moment; });
    }
    const QString port = arguments.at(2);
    const int count = arguments.at(3).toInt();
    std::string go;
    std::getline(std::cin, go);
    int added = 0;
    for (int i = 0; i < count; ++i) {
        Protocol::WireValues values{};
        values[0] = i + 1;
        bool isNew = false;
        if (!store.add(port, values, HistoryEntry::Origin::CliRead, &isNew) && isNew)
            ++added;
    }
    std::printf("%d\n", added);
    return added == count ? 0 : 1;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// What describing each port costs when the port list opens: the system's enumeration with names
// only against the same with descriptions and the access check, then the window's refill of
// its list with each. Medians of many runs, in milliseconds.
#include "mainwindow.h"
#include "portlist.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

double medianMs(int runs, const std::function<void()> &work)
{
    std::vector<qint64> times;
    work(); // warm the caches and the udev connection
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(timer.nsecsElapsed());
    }
    std::nth_element(times.begin(), times.begin() + runs / 2, times.end());
    return times[size_t(runs / 2)] / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 101;
    const QList<PortDescription> described = describedPorts();
    std::printf("%lld ports; medians of %d runs\n", qlonglong(described.size()), runs);

    const double names = medianMs(runs, [] { enumeratedPortNames(); });
    const double descriptions = medianMs(runs, [] { describedPorts(); });
    std::printf("enumerate, names only:          %7.3f ms\n", names);
    std::printf("enumerate, with descriptions:   %7.3f ms (%+.3f ms)\n", descriptions,
                descriptions - names);

    MainWindow byName([] { return enumeratedPortNames(); }, QStringList{});
    MainWindow byDescription([] { return describedPorts(); }, QList<PortDescription>{});
    const double nameList = medianMs(runs, [&] { byName.offerPorts(enumeratedPortNames()); });
    const double describedList =
        medianMs(runs, [&] { byDescription.offerPorts(describedPorts()); });
    std::printf("opening the list, names only:   %7.3f ms\n", nameList);
    std::printf("opening the list, described:    %7.3f ms (%+.3f ms)\n", describedList,
                describedList - nameList);
    return 0;
}

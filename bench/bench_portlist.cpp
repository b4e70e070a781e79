// SPDX-License-Identifier: GPL-3.0-or-later
// What describing each port adds to opening the port list. Qt's enumeration reads the
// descriptions either way, so the addition is the access check of each port and the window's
// refill with summaries, tooltips and accessible texts instead of bare names: measured on the
// machine's own ports and on eight described USB adapters. Medians, in milliseconds.
#include "mainwindow.h"
#include "portdiagnosis.h"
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
    return double(times[size_t(runs / 2)]) / 1e6;
}

QList<PortDescription> adapters(int count)
{
    QList<PortDescription> ports;
    for (int i = 0; i < count; ++i) {
        PortDescription port;
        port.name = QStringLiteral("ttyUSB%1").arg(i);
        port.systemLocation = QStringLiteral("/dev/") + port.name;
        port.description = QStringLiteral("FT232R USB UART");
        port.manufacturer = QStringLiteral("FTDI");
        port.serialNumber = QStringLiteral("A5028%1BI").arg(i);
        port.hasUsbIds = true;
        port.vendorId = 0x0403;
        port.productId = 0x6001;
        ports.append(port);
    }
    return ports;
}

QStringList names(const QList<PortDescription> &ports)
{
    QStringList list;
    for (const PortDescription &port : ports)
        list.append(port.name);
    return list;
}

void compareRefill(const char *what, const QList<PortDescription> &ports, int runs)
{
    MainWindow window(QStringList{});
    const QStringList bare = names(ports);
    const double byName = medianMs(runs, [&] { window.offerPorts(bare); });
    const double described = medianMs(runs, [&] { window.offerPorts(ports); });
    std::printf("refill, %-22s names %.3f ms, described %.3f ms (%+.3f ms)\n", what, byName,
                described, described - byName);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 101;
    const QList<PortDescription> system = describedPorts();
    std::printf("%lld ports here; medians of %d runs\n", qlonglong(system.size()), runs);

    std::printf("enumeration (Qt, either way):   %.3f ms\n",
                medianMs(runs, [] { enumeratedPortNames(); }));
    std::printf("access checks of these ports:   %.3f ms\n", medianMs(runs, [&] {
                    for (const PortDescription &port : system)
                        PortDiagnosis::accessProblem(port.systemLocation);
                }));
    compareRefill("this machine's ports:", system, runs);
    compareRefill("eight USB adapters:", adapters(8), runs);
    return 0;
}

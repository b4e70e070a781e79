// SPDX-License-Identifier: GPL-3.0-or-later
// "Save settings to a file…" against the simulator, from the action to a file synced to disk:
// the window asks for a fresh report, takes it and writes the profile complete or not at all.
#include "mainwindow.h"
#include "simulatorprocess.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

double median(QList<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples.at(samples.size() / 2);
}

// Runs the event loop until `done` holds or two seconds pass.
bool waitUntil(const std::function<bool()> &done)
{
    QElapsedTimer waited;
    waited.start();
    QTimer wakeUp;
    wakeUp.start(50);
    while (!done() && waited.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return done();
}

} // namespace

int main(int argc, char **argv)
{
    // The history goes into a scratch folder, not the user's.
    QTemporaryDir scratch;
    qputenv("XDG_DATA_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("data"))));
    QApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 21;

    SimulatorProcess simulator;
    if (!simulator.isRunning()) {
        std::fprintf(stderr, "no simulator\n");
        return 1;
    }
    MainWindow window(QStringList{simulator.devicePath()});
    window.show();
    window.findChild<QPushButton *>(QStringLiteral("OpenpushButton"))->click();
    // Asks for the parameters as the read-back timer does when it fires.
    emit window.controller().readBackDue();
    if (!waitUntil([&] { return window.areParametersLoaded(); })) {
        std::fprintf(stderr, "no read-back\n");
        return 1;
    }

    bool saved = false;
    QObject::connect(window.statusBar(), &QStatusBar::messageChanged, [&](const QString &text) {
        saved = saved || text.startsWith(QStringLiteral("Saved to"));
    });
    const QString fileName = scratch.filePath(QStringLiteral("saved.json"));
    QList<double> samples;
    for (int run = 0; run < runs; ++run) {
        saved = false;
        QElapsedTimer timer;
        timer.start();
        window.saveFreshReportTo(fileName);
        if (!waitUntil([&] { return saved; })) {
            std::fprintf(stderr, "not saved: %s\n",
                         qPrintable(window.statusBar()->currentMessage()));
            return 1;
        }
        samples.append(timer.nsecsElapsed() / 1e6);
    }
    std::printf("Save settings to a file, action to synced file, median of %d runs: %.1f ms "
                "(goal 100 ms)\n",
                runs, median(samples));
    return median(samples) <= 100.0 ? 0 : 1;
}

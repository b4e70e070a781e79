// SPDX-License-Identifier: GPL-3.0-or-later
// Opening the timeline of one board whose 1,000 entries lie among 5,000 entry files, from the
// action to the first picture: finding the devices, reading the board's entries, building the
// plots and the table, showing them. The first opening also loads the timeline's library.
// Then a board with 5,000 entries: a zoom (Ctrl+wheel) and a pan (Shift+wheel) on a plot, each
// until every plot in sight is drawn again.
#include "timelineloader.h"
#include "timelineplugin.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QChartView>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>

namespace {

// Entry i belongs to the board when i is a multiple of this: 0, 5, up to 4995, so 1,000 of the
// 5,000.
constexpr int Files = 5000, BoardEvery = 5;

// Each field follows from the index alone, with nothing random, so timings of separate runs rest
// on the same history. A `boardEvery` of 1 gives every file to ttyUSB0.
void fillHistory(const QString &folder, int boardEvery = BoardEvery)
{
    QDir().mkpath(folder);
    const QDateTime start(QDate(2026, 6, 1), QTime(0, 0), Qt::UTC);
    const QStringList others{QStringLiteral("ttyUSB1"), QStringLiteral("ttyACM0"),
                             QStringLiteral("COM3"), QStringLiteral("pts/4")};
    for (int i = 0; i < Files; ++i) {
        HistoryEntry entry;
        // Ten minutes apart, so no two entries share a time; the last (i = 4999) falls 2,999,400 s
        // after the start, on 5 July at 17:10.
        entry.time = start.addSecs(10 * 60 * i);
        entry.port = i % boardEvery == 0 ? QStringLiteral("ttyUSB0") : others.at(i % 4);
        entry.origin = i % 7 == 0 ? HistoryEntry::Origin::Written : HistoryEntry::Origin::ReadBack;
        if (i % 11 == 0)
            entry.note = QStringLiteral("note %1").arg(i);
        // The remainder is taken before the multiplication, so values are whole thousands from 0
        // to 89,000: i = 20 at position 0 gives 140 % 90 = 50, stored as 50,000.
        for (int position = 0; position < Protocol::ParameterCount; ++position)
            entry.values[position] = (i * 7 + position * 13) % 90 * 1000;
        // The index is padded to five digits after the time: i = 42 gives
        // 20260601T070000000Z-00042.json, so names sort by time.
        QFile file(QStringLiteral("%1/%2-%3.json")
                       .arg(folder, entry.time.toString(u"yyyyMMdd'T'HHmmsszzz'Z'"))
                       .arg(i % 100000, 5, 10, QLatin1Char('0')));
        file.open(QIODevice::WriteOnly);
        file.write(entry.toJson());
    }
}

// Sorts its own copy: main() still needs the first opening at the front of its list. The list must
// hold at least one sample.
double median(QList<double> samples)
{
    std::sort(samples.begin(), samples.end());
    // Of an even count this is the upper middle sample, not a mean: of 22, the twelfth smallest.
    return samples.at(samples.size() / 2);
}

// A turn of the wheel over the middle of `plot`, then every plot in sight drawn again.
double redrawAfterWheel(QWidget *view, QChartView *plot, Qt::KeyboardModifier modifier, int delta)
{
    QElapsedTimer timer;
    timer.start();
    const QPointF middle(plot->width() / 2.0, plot->height() / 2.0);
    QWheelEvent turn(middle, plot->mapToGlobal(middle), {}, QPoint(0, delta), Qt::NoButton,
                     modifier, Qt::NoScrollPhase, false);
    // Handled before sendEvent() returns, so the view's direct response to the turn is within the
    // measured time.
    QCoreApplication::sendEvent(plot->viewport(), &turn);
    // repaint() paints at once, where update() would only queue the painting and leave it out of
    // the time. Chart views themselves are passed over, as are hidden areas.
    for (auto *area : view->findChildren<QAbstractScrollArea *>()) {
        if (!qobject_cast<QChartView *>(area) && area->isVisible())
            area->viewport()->repaint();
    }
    return timer.nsecsElapsed() / 1e6;
}

int measureRedraws(int runs)
{
    QTemporaryDir scratch;
    const QString folder = scratch.filePath(QStringLiteral("history"));
    fillHistory(folder, 1);
    TimelineRequest request;
    request.historyFolder = folder;
    request.device = QStringLiteral("ttyUSB0");
    request.held = Protocol::WireValues{};
    QString error;
    TimelinePlugin *plugin = TimelineLoader::plugin(&error);
    if (!plugin)
        return 1;
    // Declared after `scratch`, so the view is destroyed before the folder it was given is
    // removed.
    std::unique_ptr<TimelineView> view(plugin->createTimeline(request, nullptr));
    view->show();
    if (!QTest::qWaitForWindowExposed(view.get()))
        return 1;
    // Events still pending from the showing are handled here, so the first zoom is not charged for
    // them.
    QCoreApplication::processEvents();
    auto *plot = view->findChildren<QChartView *>().value(0);
    if (!plot)
        return 1;
    QList<double> zooms, pans;
    // Each run adds two zooms and two pans: 11 runs give 22 samples of each.
    for (int run = 0; run < runs; ++run) {
        // In, then out again, so each run starts where the one before did.
        zooms.append(redrawAfterWheel(view.get(), plot, Qt::ControlModifier, 120));
        // Both pans happen while zoomed in, and cancel each other before the zoom is undone.
        pans.append(redrawAfterWheel(view.get(), plot, Qt::ShiftModifier, 120));
        pans.append(redrawAfterWheel(view.get(), plot, Qt::ShiftModifier, -120));
        zooms.append(redrawAfterWheel(view.get(), plot, Qt::ControlModifier, -120));
    }
    const int points = view->findChild<QAbstractItemModel *>()->rowCount();
    std::printf("timeline of %d points: a zoom redraws in %.1f ms (median of %lld, most %.1f), "
                "a pan in %.1f ms (median of %lld, most %.1f)\n",
                points, median(zooms), qlonglong(zooms.size()),
                *std::max_element(zooms.cbegin(), zooms.cend()), median(pans),
                qlonglong(pans.size()), *std::max_element(pans.cbegin(), pans.cend()));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    // Text that is no number reads as 0 and is raised to 1, so the lists of samples are never
    // empty.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 11;
    QTemporaryDir scratch;
    const QString folder = scratch.filePath(QStringLiteral("history"));
    fillHistory(folder);

    TimelineRequest request;
    request.historyFolder = folder;
    request.device = QStringLiteral("ttyUSB0");
    request.held = Protocol::WireValues{};
    QList<double> opening;
    double loading = 0;
    int points = 0;
    for (int run = 0; run < runs; ++run) {
        // Started before the plugin is asked for, so the first sample includes loading the
        // library. The view goes at the end of each pass, after its sample is taken, so tearing it
        // down is not counted.
        QElapsedTimer timer;
        timer.start();
        QString error;
        TimelinePlugin *plugin = TimelineLoader::plugin(&error);
        if (!plugin) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        if (run == 0)
            loading = timer.nsecsElapsed() / 1e6;
        std::unique_ptr<TimelineView> view(plugin->createTimeline(request, nullptr));
        view->show();
        if (!QTest::qWaitForWindowExposed(view.get()))
            return 1;
        QCoreApplication::processEvents();
        opening.append(timer.nsecsElapsed() / 1e6);
        points = view->findChild<QAbstractItemModel *>()->rowCount();
    }
    // The first opening also counts in the median; with 11 runs one slow sample hardly moves it.
    std::printf("timeline of %d points among %d files: first opening %.1f ms (of which loading "
                "the library %.1f ms), median of %d openings %.1f ms\n",
                points, Files, opening.first(), loading, runs, median(opening));
    return measureRedraws(runs);
}

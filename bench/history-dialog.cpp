// SPDX-License-Identifier: GPL-3.0-or-later
// Opening the History dialog on a full history: finding the entry files, reading the first
// rows, building the dialog and showing it, from nothing in memory. Also the cost of a read-back's
// entry in a full history.
#include "historydialog.h"
#include "historystore.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

// Writes the files directly, one entry a minute up to the store's limit, without going through
// HistoryStore::add().
void fillHistory(const QString &folder)
{
    QDir().mkpath(folder);
    const QDateTime start(QDate(2026, 12, 1), QTime(0, 0), Qt::UTC);
    for (int i = 0; i < HistoryStore::MaxEntries; ++i) {
        HistoryEntry entry;
        entry.time = start.addSecs(60 * i);
        entry.port = i % 3 ? QStringLiteral("/dev/ttyUSB0") : QStringLiteral("COM3");
        // Spreads the values over 0 to 89000 in steps of 1000: entry 10, position 2 gives (70 +
        // 26) % 90 = 6, so 6000.
        for (int position = 0; position < Protocol::ParameterCount; ++position)
            entry.values[position] = (i * 7 + position * 13) % 90 * 1000;
        // The time alone makes each name unique, and names sort by age: entry 1 becomes
        // 20261201T000100000Z-00001.json.
        QFile file(QStringLiteral("%1/%2-00001.json")
                       .arg(folder, entry.time.toString(u"yyyyMMdd'T'HHmmsszzz'Z'")));
        file.open(QIODevice::WriteOnly);
        file.write(entry.toJson());
    }
}

// Files that are no entries: a user's notes, copies, what a sync tool leaves.
void addOddFiles(const QString &folder)
{
    // They share the .json ending with the entries but not the time in the name, so the ending
    // alone does not tell them apart.
    for (int i = 0; i < 5000; ++i) {
        QFile file(QStringLiteral("%1/odd-%2.json").arg(folder).arg(i));
        file.open(QIODevice::WriteOnly);
        file.write("{}");
    }
}

// Needs at least one sample. The default 11 runs give index 5, the true middle.
double median(QList<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples.at(samples.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    // At least one run, also for an argument that is no number (atoi gives 0), because the medians
    // need a sample.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 11;
    QTemporaryDir scratch;
    const QString folder = scratch.filePath(QStringLiteral("history"));
    fillHistory(folder);

    QList<double> listing, opening, adding, openingBesideOdd;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        // A new store for each measurement, so nothing an earlier store object read can shorten
        // this one.
        const HistoryStore::Listing entries = HistoryStore(folder).list();
        listing.append(timer.nsecsElapsed() / 1e6);
        timer.restart();
        {
            // The listing of the files is inside the timed part, as it is when a user opens the
            // dialog.
            HistoryDialog dialog(HistoryStore(folder).entryFilesNewestFirst());
            dialog.show();
            QCoreApplication::processEvents();
            // Read before the block ends, so destroying the dialog is not counted.
            opening.append(timer.nsecsElapsed() / 1e6);
        }
        Protocol::WireValues values{};
        // Gives each run's entry values that differ from the run before: 1, 2, 3 and so on in the
        // first position.
        values[0] = run + 1;
        HistoryStore store(folder);
        // Restarted after the store is made, so only add() is timed.
        timer.restart();
        store.add(QStringLiteral("COM3"), values, HistoryEntry::Origin::ReadBack);
        adding.append(timer.nsecsElapsed() / 1e6);
    }
    // A folder of its own: the loop above has added entries to the first one, and this measurement
    // starts from the same filled history plus the odd files.
    QTemporaryDir oddScratch;
    const QString oddFolder = oddScratch.filePath(QStringLiteral("history"));
    fillHistory(oddFolder);
    addOddFiles(oddFolder);
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        HistoryDialog dialog(HistoryStore(oddFolder).entryFilesNewestFirst());
        dialog.show();
        QCoreApplication::processEvents();
        openingBesideOdd.append(timer.nsecsElapsed() / 1e6);
    }
    std::printf("History of %d entries, median of %d runs:\n", HistoryStore::MaxEntries, runs);
    std::printf("  read every entry (gimbal-cli history)  %7.1f ms\n", median(listing));
    std::printf("  open the History dialog                %7.1f ms (goal 100 ms)\n",
                median(opening));
    std::printf("  add a read-back's entry, synced        %7.1f ms\n", median(adding));
    std::printf("  open it beside 5,000 other files       %7.1f ms (goal 100 ms)\n",
                median(openingBesideOdd));
    // The exit status tells a script whether both openings kept to the goal. Listing and adding
    // are printed but do not affect it.
    return median(opening) <= 100.0 && median(openingBesideOdd) <= 100.0 ? 0 : 1;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// Shows the compare and history dialogs with example values, and the window's close question
// after two live edits, and saves a picture of each into the folder given, for the README; with a
// language, in that language, the pictures' names ending in it. Times are fixed, so the pictures
// only change with the code.
#include "comparedialog.h"
#include "historydialog.h"
#include "historystore.h"
#include "modaldialogs.h"
#include "testdata.h"
#include "timelineloader.h"
#include "timelineplugin.h"
#include "waits.h"
#include "windowharness.h"
#include "windowtranslation.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace Protocol;

namespace {

constexpr int RollP = 3, RollI = 4, RollD = 5, PitchPower = 6, RollOffset = 12;

WireValues tuned()
{
    return {20000, 290, 12000, 18000, 310, 10000, 120, 110, -45, 45, -30, 30, -300, 500, 7};
}

WireValues with(WireValues values, std::initializer_list<std::pair<int, qint32>> changes)
{
    for (const auto &[position, value] : changes)
        values[position] = value;
    return values;
}

bool shoot(QWidget &dialog, const QString &fileName)
{
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog))
        return false;
    Waits::letPaintSettle(200);
    const bool saved = dialog.grab().save(fileName);
    std::printf("%s: %s\n", qPrintable(fileName), saved ? "saved" : "NOT saved");
    return saved;
}

// The question the window asks when it closes with values the controller holds but flash does
// not: connected to a pseudo-terminal that answers the read-back, Roll P and Pitch power edited.
bool shootCloseQuestion(const QString &fileName)
{
    ConnectedWindow window;
    window.readBack(TestData::reportOf(tuned()));
    window.spinBox("RollPspinBox")->setValue(15);
    window.spinBox("PitchPOWERspinBox")->setValue(180);
    window.window().show();
    if (!QTest::qWaitForWindowExposed(&window.window()))
        return false;
    bool saved = false;
    ModalDialogAnswerer answerer([&](QMessageBox *question) {
        Waits::letPaintSettle(200);
        saved = question->grab().save(fileName);
        std::printf("%s: %s\n", qPrintable(fileName), saved ? "saved" : "NOT saved");
        // Cancel keeps the window; it then closes without asking as the harness goes.
        question->buttons().constLast()->click();
    });
    window.window().close();
    return saved && answerer.boxesSeen() == 1;
}

QPalette darkPalette()
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    dark.setColor(QPalette::WindowText, QColor(0xe8, 0xe8, 0xe8));
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::AlternateBase, QColor(0x33, 0x33, 0x33));
    dark.setColor(QPalette::Text, QColor(0xe8, 0xe8, 0xe8));
    dark.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
    dark.setColor(QPalette::ButtonText, QColor(0xe8, 0xe8, 0xe8));
    dark.setColor(QPalette::Highlight, QColor(0x3d, 0x8e, 0xe0));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::Mid, QColor(0x60, 0x60, 0x60));
    dark.setColor(QPalette::Midlight, QColor(0x44, 0x44, 0x44));
    return dark;
}

// The timeline of the example history, light and dark.
bool shootTimeline(const QString &folder, const QString &lightName, const QString &darkName)
{
    QString error;
    TimelinePlugin *plugin = TimelineLoader::plugin(&error);
    if (!plugin) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    TimelineRequest request;
    request.historyFolder = folder;
    request.device = QStringLiteral("ttyUSB0");
    request.held = with(tuned(), {{RollP, 14000}, {PitchPower, 190}});
    request.heldAt = QDateTime(QDate(2026, 12, 15), QTime(21, 30), Qt::UTC);
    for (const QString &fileName : {lightName, darkName}) {
        std::unique_ptr<TimelineView> view(plugin->createTimeline(request, nullptr));
        if (fileName == darkName)
            view->setPalette(darkPalette());
        view->resize(1400, 900);
        if (!shoot(*view, fileName))
            return false;
    }
    return true;
}

// An evening of tuning, written as entry files: Roll P brought down from 18 to 15 in steps, Roll D
// tried once far too high, a Write after each set that worked, notes on the ones that mattered;
// and a short session three days before.
void writeEvening(const QString &folder, bool chinese)
{
    HistoryStore store(folder);
    QDateTime time(QDate(2026, 12, 12), QTime(19, 5), Qt::UTC);
    store.setClock([&time] { return time; });
    WireValues values = tuned();
    const auto add = [&](int minutes, HistoryEntry::Origin origin) {
        time = time.addSecs(60 * minutes);
        store.add(QStringLiteral("ttyUSB0"), values, origin);
    };
    add(0, HistoryEntry::Origin::ReadBack);
    values[RollP] = 19000;
    add(12, HistoryEntry::Origin::ReadBack);
    add(3, HistoryEntry::Origin::Written);
    time = QDateTime(QDate(2026, 12, 15), QTime(19, 40), Qt::UTC);
    const QList<std::pair<int, qint32>> rollPs{{18000, 0},  {17500, 6}, {17000, 9},  {16000, 7},
                                               {16500, 11}, {16000, 8}, {15500, 14}, {15000, 9}};
    for (const auto &[rollP, minutes] : rollPs) {
        values[RollP] = rollP;
        add(minutes, HistoryEntry::Origin::ReadBack);
        if (rollP == 16000 || rollP == 15000)
            add(2, HistoryEntry::Origin::Written);
    }
    values[RollD] = 120000;
    add(6, HistoryEntry::Origin::CliRead);
    values[RollD] = 10000;
    values[RollI] = 330;
    add(4, HistoryEntry::Origin::ReadBack);
    add(1, HistoryEntry::Origin::Written);
    values[PitchPower] = 170;
    add(9, HistoryEntry::Origin::ReadBack);
    add(2, HistoryEntry::Origin::Written);
    const auto entries = store.list().entries;
    // Newest first: the last Write, the Roll D trial, the first Write of Roll P 16.
    store.setNote(entries.at(0).id,
                  chinese ? QStringLiteral("平稳，保留") : QStringLiteral("smooth, keep"));
    store.setNote(entries.at(6).id,
                  chinese ? QStringLiteral("D 120 振荡") : QStringLiteral("D 120 oscillates"));
    store.setNote(entries.at(entries.size() - 6).id,
                  chinese ? QStringLiteral("仍有嗡嗡声") : QStringLiteral("still buzzes"));
}

// 5,000 entries of four boards, a thousand of them the board's, two hundred of those Writes.
void writeManyWrites(const QString &folder)
{
    QDir().mkpath(folder);
    const QDateTime start(QDate(2026, 12, 15), QTime(18, 0), Qt::UTC);
    const QStringList others{QStringLiteral("ttyUSB1"), QStringLiteral("ttyACM0"),
                             QStringLiteral("pts/4"), QStringLiteral("COM3")};
    for (int i = 0; i < 5000; ++i) {
        HistoryEntry entry;
        entry.time = start.addSecs(3 * i);
        const bool board = i % 5 == 0;
        entry.port = board ? QStringLiteral("ttyUSB0") : others.at(i % 4);
        entry.origin =
            board && i % 25 == 0 ? HistoryEntry::Origin::Written : HistoryEntry::Origin::ReadBack;
        entry.values = tuned();
        entry.values[RollP] = 14000 + (i / 40 % 9) * 500;
        entry.values[RollI] = 290 + (i / 70 % 5) * 10;
        entry.values[PitchPower] = 110 + (i / 150 % 4) * 20;
        QFile file(QStringLiteral("%1/%2-%3.json")
                       .arg(folder, entry.time.toString(u"yyyyMMdd'T'HHmmsszzz'Z'"))
                       .arg(i, 5, 10, QLatin1Char('0')));
        if (file.open(QIODevice::WriteOnly))
            file.write(entry.toJson());
    }
}

bool shootTimelineOf(const QString &folder, const QDateTime &heldAt, const WireValues &held,
                     const QString &fileName)
{
    QString error;
    TimelinePlugin *plugin = TimelineLoader::plugin(&error);
    if (!plugin) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    TimelineRequest request;
    request.historyFolder = folder;
    request.device = QStringLiteral("ttyUSB0");
    request.held = held;
    request.heldAt = heldAt;
    std::unique_ptr<TimelineView> view(plugin->createTimeline(request, nullptr));
    view->resize(1400, 900);
    return shoot(*view, fileName);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: dialog-shots FOLDER [LANGUAGE]\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QString suffix;
    if (argc == 3) {
        const QString language = QString::fromLocal8Bit(argv[2]);
        // Times and numbers as that language writes them.
        QLocale::setDefault(QLocale(language));
        if (!WindowTranslation::install(QLocale(language))) {
            std::fprintf(stderr, "dialog-shots: no translation for %s\n", argv[2]);
            return 2;
        }
        suffix = u'-' + language;
    }
    const auto fileName = [&](const char *name) {
        return QDir(out).filePath(QLatin1StringView(name) + suffix + QStringLiteral(".png"));
    };

    CompareDialog compare(
        tuned(),
        with(tuned(), {{RollP, 15000}, {RollI, 350}, {PitchPower, 180}, {RollOffset, 9000}}),
        QStringLiteral("tuned.json"));
    compare.resize(560, 590);

    QTemporaryDir folder;
    HistoryStore store(folder.path());
    QDateTime time(QDate(2026, 12, 15), QTime(20, 14, 5), Qt::UTC);
    store.setClock([&time] { return time = time.addSecs(7 * 60 + 13); });
    store.add(QStringLiteral("ttyUSB0"), tuned(), HistoryEntry::Origin::ReadBack);
    store.add(QStringLiteral("ttyUSB0"), with(tuned(), {{RollP, 15000}}),
              HistoryEntry::Origin::CliRead);
    store.add(QStringLiteral("ttyUSB0"), with(tuned(), {{RollP, 15000}, {PitchPower, 180}}),
              HistoryEntry::Origin::ReadBack);
    store.add(QStringLiteral("ttyUSB0"), with(tuned(), {{RollP, 12000}, {PitchPower, 200}}),
              HistoryEntry::Origin::BeforeApply);
    HistoryDialog history(store.entryFilesNewestFirst());
    // More of the same board for the timeline: a write that worked, with its note, and a value
    // the box cannot show.
    store.add(QStringLiteral("ttyUSB0"), with(tuned(), {{RollP, 13000}, {PitchPower, 200}}),
              HistoryEntry::Origin::Written);
    store.add(QStringLiteral("ttyUSB0"), with(tuned(), {{RollP, 16000}, {RollI, 420}}),
              HistoryEntry::Origin::ReadBack);
    store.add(QStringLiteral("ttyUSB0"), with(tuned(), {{RollP, 13000}, {PitchPower, 300}}),
              HistoryEntry::Origin::CliRead);
    store.add(QStringLiteral("ttyUSB0"), with(tuned(), {{RollP, 14000}, {PitchPower, 190}}),
              HistoryEntry::Origin::Written);
    const auto entries = store.list().entries;
    // What a user writes, in the user's language.
    const bool chinese = !suffix.isEmpty();
    store.setNote(entries.at(3).id, chinese ? QStringLiteral("平稳") : QStringLiteral("smooth"));
    store.setNote(entries.at(2).id,
                  chinese ? QStringLiteral("D 为 12 时嗡嗡响") : QStringLiteral("buzzes at D 12"));

    const bool saved =
        shoot(compare, fileName("compare-dialog")) && shoot(history, fileName("history-dialog")) &&
        shootCloseQuestion(fileName("close-question")) &&
        shootTimeline(folder.path(), fileName("timeline"), fileName("timeline-dark"));
    QTemporaryDir evening, many;
    writeEvening(evening.path(), chinese);
    WireValues now = tuned();
    now[RollP] = 15000;
    now[RollI] = 330;
    now[PitchPower] = 170;
    writeManyWrites(many.filePath(QStringLiteral("history")));
    WireValues last = tuned();
    last[RollP] = 15000;
    return saved &&
                   shootTimelineOf(evening.path(),
                                   QDateTime(QDate(2026, 12, 15), QTime(21, 5), Qt::UTC), now,
                                   fileName("timeline-evening")) &&
                   shootTimelineOf(many.filePath(QStringLiteral("history")),
                                   QDateTime(QDate(2026, 12, 15), QTime(22, 10), Qt::UTC), last,
                                   fileName("timeline-200-writes"))
               ? 0
               : 1;
}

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
#include "windowharness.h"
#include "windowtranslation.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace Protocol;

namespace {

constexpr int RollP = 3, RollI = 4, PitchPower = 6, RollOffset = 12;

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
    QTest::qWait(200);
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
        QTest::qWait(200);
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
    return saved ? 0 : 1;
}

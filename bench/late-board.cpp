// SPDX-License-Identifier: GPL-3.0-or-later
// Time to a confirmed Read, Save and Apply on boards that answer late (gimbal-sim --late-ms),
// with two reports still owed when the user acts: the window has read the board and sent
// Roll P 25. Prints, per board and act, the time from the act to its confirmation and from the
// last owed report to it (goal: about one board delay).
#include "comparedialog.h"
#include "profile.h"
#include "simulatorprocess.h"
#include "testdata.h"
#include "windowharness.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace Protocol;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int RollP = 3;
constexpr int WaitMs = 90000;

enum class Act
{
    Read,
    Save,
    Apply
};

const char *actName(Act act)
{
    switch (act) {
    case Act::Read:
        return "Read";
    case Act::Save:
        return "Save";
    case Act::Apply:
        return "Apply";
    }
    return "";
}

struct Figure
{
    qint64 confirmedMs = -1;
    qint64 afterDrainMs = -1;
};

Figure measure(int lateMs, Act act, const QString &simulatorLog)
{
    QTemporaryDir dir;
    QStringList arguments{u"--late-ms"_s, QString::number(lateMs)};
    if (!simulatorLog.isEmpty())
        arguments << u"--log"_s << simulatorLog;
    SimulatorProcess simulator(arguments);
    WindowHarness h(simulator.devicePath());
    // The first read comes when the window's own timer asks, as for a user.
    h.clickConnect();
    if (!QTest::qWaitFor([&] { return h.window().areParametersLoaded(); }, WaitMs))
        return {};
    h.spinBox("RollPspinBox")->setValue(25);

    const qint32 expected = act == Act::Apply ? 40000 : 25000;
    QElapsedTimer clock;
    QList<qint64> reportsAt;
    qint64 confirmedAt = -1;
    const QString saved = dir.filePath(u"saved.json"_s);
    QObject::connect(&h.window().controller(), &Controller::valuesRead, &h.window(),
                     [&](const WireValues &values, const QList<int> &kept) {
                         reportsAt.append(clock.elapsed());
                         if (confirmedAt < 0 && act != Act::Save && values[RollP] == expected &&
                             !kept.contains(RollP))
                             confirmedAt = clock.elapsed();
                     });
    clock.start();
    switch (act) {
    case Act::Read:
        QTest::mouseClick(h.button("ReadpushButton"), Qt::LeftButton);
        break;
    case Act::Save:
        h.window().saveFreshReportTo(saved);
        break;
    case Act::Apply: {
        const QString profile = dir.filePath(u"tuned.json"_s);
        TestData::writeFile(
            profile, Profile::fromController(TestData::valuesWith({{RollP, 40000}})).toJson());
        h.window().openProfile(profile);
        CompareDialog *dialog = h.window().compareDialog();
        if (!dialog)
            return {};
        for (QPushButton *button : dialog->findChildren<QPushButton *>())
            if (button->text() == u"Apply"_s)
                button->click();
        break;
    }
    }
    // A save is confirmed once its file is there, after the report that made it.
    QTest::qWaitFor(
        [&] {
            if (act == Act::Save && confirmedAt < 0 && QFile::exists(saved))
                confirmedAt = clock.elapsed();
            return confirmedAt >= 0;
        },
        WaitMs);
    // The last owed report: the one before the report that confirmed (a save's file follows
    // its report at once).
    qint64 lastOwedAt = -1;
    for (const qint64 at : std::as_const(reportsAt))
        if (at < confirmedAt - 100)
            lastOwedAt = at;
    return {confirmedAt, confirmedAt >= 0 && lastOwedAt >= 0 ? confirmedAt - lastOwedAt : -1};
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // bench_lateboard [LATE-MS [SIMULATOR-LOG]]: one board only, its traffic logged.
    const QStringList arguments = app.arguments();
    QList<int> boards{2500, 6500, 10000};
    if (arguments.size() > 1)
        boards = {arguments.at(1).toInt()};
    const QString simulatorLog = arguments.value(2);
    std::printf("| board late | act | act to confirmed | last owed report to confirmed |\n"
                "|---|---|---|---|\n");
    for (const int lateMs : boards) {
        for (const Act act : {Act::Read, Act::Save, Act::Apply}) {
            const Figure figure = measure(lateMs, act, simulatorLog);
            const QByteArray afterDrain =
                figure.afterDrainMs < 0
                    ? QByteArray("none owed")
                    : QByteArray::number(figure.afterDrainMs / 1000.0, 'f', 1) + " s";
            std::printf("| %.1f s | %s | %.1f s | %s |\n", lateMs / 1000.0, actName(act),
                        figure.confirmedMs / 1000.0, afterDrain.constData());
            std::fflush(stdout);
        }
    }
    return 0;
}

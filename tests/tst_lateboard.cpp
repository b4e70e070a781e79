// SPDX-License-Identifier: GPL-3.0-or-later
#include "comparedialog.h"
#include "flashmarks.h"
#include "modaldialogs.h"
#include "profile.h"
#include "simulatorprocess.h"
#include "testdata.h"
#include "windowharness.h"

#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace Protocol;
using namespace Qt::Literals::StringLiterals;
using TestData::fileContents;
using TestData::valuesWith;

namespace {

constexpr int RollP = 3;
// A board behind a slow bridge: each report comes 6.5 s after its request, so by the first
// report the window has asked twice more, and those two reports are still to come.
const QString LateMs = QStringLiteral("6500");
// Three owed reports, 6.5 s apart, come before the answer to a request made now.
constexpr int AnswerWaitMs = 45000;

enum class Act
{
    Read,
    Save,
    Apply,
    Reconnect
};

// What a row checks once its own answer has come.
struct Outcome
{
    QString savedFile;
    CompareDialog *dialog = nullptr;
};

} // namespace

Q_DECLARE_METATYPE(Act)

class LateBoardTest : public QObject
{
    Q_OBJECT

private slots:
    void olderReportsDoNotAnswerTheLatestAct_data();
    void olderReportsDoNotAnswerTheLatestAct();
};

void LateBoardTest::olderReportsDoNotAnswerTheLatestAct_data()
{
    QTest::addColumn<Act>("act");
    QTest::addColumn<int>("expected");
    QTest::newRow("Read keeps the edit") << Act::Read << 25000;
    QTest::newRow("a save holds the edit") << Act::Save << 25000;
    QTest::newRow("an apply is taken") << Act::Apply << 40000;
    QTest::newRow("a new connection's read") << Act::Reconnect << 25000;
}

// Roll P 18 -> 25 once the first report is in, then the row's act: no report asked for before
// the act answers it, and the box never goes back to 18.
void LateBoardTest::olderReportsDoNotAnswerTheLatestAct()
{
    QFETCH(Act, act);
    QFETCH(int, expected);
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("sim.log"));
    SimulatorProcess simulator({QStringLiteral("--late-ms"), LateMs, QStringLiteral("--log"), log});
    QVERIFY(simulator.isRunning());
    WindowHarness h(simulator.devicePath());
    // A save refused says so in a message box.
    ModalDialogAnswerer answerer(ModalDialogAnswerer::clickButton(QStringLiteral("OK")));
    h.clickConnect();
    h.fireReadBack();
    QTRY_VERIFY_WITH_TIMEOUT(h.window().areParametersLoaded(), AnswerWaitMs);
    QSpinBox *rollP = h.spinBox("RollPspinBox");
    QCOMPARE(rollP->value(), 18);
    rollP->setValue(25);

    QList<int> shown;
    connect(rollP, &QSpinBox::valueChanged, this, [&shown](int value) { shown.append(value); });
    // The act's own answer: a report whose Roll P is the board's, not one kept over it.
    bool answered = false;
    connect(&h.window().controller(), &Controller::valuesRead, this,
            [&answered, expected](const WireValues &values, const QList<int> &kept) {
                answered = answered || (values[RollP] == expected && !kept.contains(RollP));
            });

    // While the board works through the two reports owed, the window says what it waits for.
    QStringList messages;
    connect(h.statusBar(), &QStatusBar::messageChanged, this,
            [&messages](const QString &message) { messages.append(message); });

    Outcome outcome;
    switch (act) {
    case Act::Read:
        QTest::mouseClick(h.button("ReadpushButton"), Qt::LeftButton);
        break;
    case Act::Save:
        outcome.savedFile = dir.filePath(QStringLiteral("saved.json"));
        h.window().saveFreshReportTo(outcome.savedFile);
        break;
    case Act::Apply: {
        const QString profile = dir.filePath(QStringLiteral("tuned.json"));
        QVERIFY(TestData::writeFile(
            profile, Profile::fromController(valuesWith({{RollP, 40000}})).toJson()));
        h.window().openProfile(profile);
        outcome.dialog = h.window().compareDialog();
        QVERIFY(outcome.dialog);
        QVERIFY(outcome.dialog->isTicked(RollP));
        QPushButton *apply = nullptr;
        for (QPushButton *button : outcome.dialog->findChildren<QPushButton *>())
            apply = button->text() == QStringLiteral("Apply") ? button : apply;
        apply->click();
        break;
    }
    case Act::Reconnect:
        h.clickDisconnect();
        h.clickConnect();
        QVERIFY(h.window().isConnected());
        h.fireReadBack();
        break;
    }

    QTRY_VERIFY2_WITH_TIMEOUT(answered, fileContents(log).constData(), AnswerWaitMs);
    if (act != Act::Reconnect)
        QVERIFY2(messages.contains(u"Waiting for the controller's earlier answers (2)…"_s),
                 qPrintable(messages.join(u" | "_s)));
    QStringList shownTexts;
    for (int value : shown)
        shownTexts.append(QString::number(value));
    QVERIFY2(!shown.contains(18), qPrintable(u"Roll P showed "_s + shownTexts.join(u',')));
    QCOMPARE(rollP->value(), expected / 1000);
    QCOMPARE(h.window().controller().heldValues()[RollP], expected);
    // Not in flash, which still holds 18.
    QVERIFY(FlashMarks::isMarked(rollP));
    if (act == Act::Save) {
        QTRY_VERIFY2(QFile::exists(outcome.savedFile),
                     qPrintable(answerer.boxesSeen() ? answerer.boxes().first().text : QString()));
        QVERIFY2(fileContents(outcome.savedFile).contains("\"gyroRollKp\": 25000"),
                 fileContents(outcome.savedFile).constData());
    }
    if (act == Act::Apply)
        QVERIFY2(!outcome.dialog->summary().contains(QStringLiteral("did not take")),
                 qPrintable(outcome.dialog->summary()));
}

QTEST_MAIN(LateBoardTest)
#include "tst_lateboard.moc"

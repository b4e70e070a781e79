// SPDX-License-Identifier: GPL-3.0-or-later
// The window's controller and gimbal-cli's session under a simulated world: two boards on lines
// in memory, a simulated clock, no real timer, sleep or terminal. RapidCheck generates
// sequences of the user's acts and the boards' misdeeds, SimulationRun checks its rules after
// every step, and a failure is shrunk to its shortest sequence.
//
// Runs a fixed list of seeds, then random seeds for GIMBAL_SIM_SECONDS (60 unless set; the
// sanitized build sets fewer), stopping after GIMBAL_SIM_FAILURES failing seeds (3). A failure
// prints its seed, the shrunk sequence one act a line, the rule, what was expected and what was
// seen. Replay it with
//   GIMBAL_SIM_SEED=<seed> tst_simulation fixedSeeds
// which runs that seed alone, as the failing run did (same number of sequences, same sizes);
// GIMBAL_SIM_TRANSCRIPT=1 adds the shrunk run's transcript: every byte and board event.
// scripts/soak.sh runs the random part for longer.
#include "generator.h"
#include "simulatedworld.h"
#include "simulationrun.h"

#include "controllersession.h"
#include "parametertable.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

#include <rapidcheck.h>
#include <rapidcheck/state.h>

#include <algorithm>
#include <optional>
#include <sstream>

using namespace Protocol;

namespace {

// The rules broken, and with GIMBAL_SIM_TRANSCRIPT set the run's whole transcript.
std::string failureText(const SimulationRun &run)
{
    QString text = run.violations().join(u'\n');
    if (qEnvironmentVariableIsSet("GIMBAL_SIM_TRANSCRIPT"))
        text += u'\n' + QString::fromUtf8(run.transcript());
    return text.toStdString();
}

bool verbose()
{
    return qEnvironmentVariableIsSet("GIMBAL_SIM_VERBOSE");
}

// What the suite's random step leaves out: acts that show a known open fault
// (docs/DEVELOPING.md, Known open faults) at once, until it is mended. GIMBAL_SIM_STRICT=1
// (scripts/soak.sh --strict) leaves nothing out, kills gimbal-cli runs and lets no rule pass.
bool strict()
{
    return qEnvironmentVariableIsSet("GIMBAL_SIM_STRICT");
}

QList<Act::Kind> leftOut()
{
    using K = Act::Kind;
    if (strict())
        return {};
    return {K::PowerDip, K::IgnoreValueLines, K::WrongNumber};
}

// The rules of known open faults: in the random step a sequence that breaks only these is
// counted, not failed (each such fault is a row of tests/sim/regressions.txt).
const QStringList KnownOpenRules{
    QStringLiteral("a job ends \"no answer\" only when the board did not answer"),
    QStringLiteral("\"no answer\" only when the board did not answer"),
    QStringLiteral("a job ends answered only when the board answered it"),
    QStringLiteral("the flash marks are where the board differs from its flash"),
};
int knownOpenSeen = 0;

bool onlyKnownOpen(const QStringList &violations)
{
    if (strict() || violations.isEmpty())
        return false;
    for (const QString &violation : violations)
        if (std::none_of(KnownOpenRules.begin(), KnownOpenRules.end(), [&](const QString &rule) {
                return violation.contains(QStringLiteral("ms: ") + rule);
            }))
            return false;
    return true;
}

class SimulatedStep : public rc::state::Command<WorldModel, SimulationRun>
{
public:
    explicit SimulatedStep(Act act)
        : act(std::move(act))
    {}

    void checkPreconditions(const WorldModel &model) const override
    {
        RC_PRE(modelAllows(model, act));
    }
    void apply(WorldModel &model) const override { applyToModel(model, act); }
    void run(const WorldModel &, SimulationRun &run) const override
    {
        generatedCounts().count(act, !run.perform(act));
        if (!run.violations().isEmpty() && !onlyKnownOpen(run.violations()))
            RC_FAIL(failureText(run));
    }
    void show(std::ostream &os) const override { os << act.text().toStdString(); }
    const Act &what() const { return act; }

private:
    Act act;
};

using Step = rc::state::Command<WorldModel, SimulationRun>;

rc::Gen<std::shared_ptr<const Step>> step(const WorldModel &model)
{
    return rc::gen::map(nextAct(model), [](Act act) -> std::shared_ptr<const Step> {
        return std::make_shared<const SimulatedStep>(act);
    });
}

// Each run's transcript, when a test wants to compare runs.
QList<QByteArray> *transcripts = nullptr;
int sequencesRun = 0;

void simulateOneSequence()
{
    const WorldModel model = *worldModel(leftOut(), strict());
    generatedCounts().countRates(model);
    if (verbose())
        qInfo().noquote() << model.ratesText();
    const auto steps = *rc::state::gen::commands(model, &step);
    if (qEnvironmentVariableIsSet("GIMBAL_SIM_PRINT_SEQUENCES")) {
        ActSequence acts;
        for (const auto &command : steps)
            acts.append(static_cast<const SimulatedStep &>(*command).what());
        qInfo().noquote() << QStringLiteral("# sequence\n") + sequenceText(acts);
    }
    SimulationRun run;
    run.setRuntimeFolderAvailable(model.runtimeFolder);
    ++sequencesRun;
    rc::state::runAll(steps, model, run);
    run.settle();
    if (run.violations().isEmpty() || onlyKnownOpen(run.violations()))
        run.heal();
    if (transcripts)
        transcripts->append(run.transcript());
    if (onlyKnownOpen(run.violations()))
        ++knownOpenSeen;
    else if (!run.violations().isEmpty())
        RC_FAIL(model.ratesText().toStdString() + "\n" + failureText(run));
}

constexpr int SequencesPerSeed = 25;
constexpr int LongestSequence = 40;

// Runs the sequences of one seed; on failure, says how to replay it.
QString checkSeed(quint64 seed)
{
    rc::detail::TestParams params;
    params.seed = seed;
    params.maxSuccess = SequencesPerSeed;
    params.maxSize = LongestSequence;
    rc::detail::TestMetadata metadata;
    metadata.id = "simulation";
    metadata.description = "simulated controller";
    const rc::detail::TestResult result =
        rc::detail::checkTestable(&simulateOneSequence, metadata, params);
    rc::detail::FailureResult failure;
    if (!result.match(failure))
        return {};
    std::ostringstream shown;
    rc::detail::printResultMessage(result, shown);
    QStringList kept;
    for (const auto &[type, value] : failure.counterExample)
        for (const QString &line : QString::fromStdString(value).split(u'\n'))
            if (Act::parse(line) || line == QLatin1StringView(NoRuntimeFolderWord))
                kept.append(line);
    return QStringLiteral("seed %1 (replay: GIMBAL_SIM_SEED=%1 tst_simulation fixedSeeds)\n%2"
                          "\nthe shrunk sequence, as a row of tests/sim/regressions.txt:\n%3")
        .arg(seed)
        .arg(QString::fromStdString(shown.str()), kept.join(u'\n'));
}

std::optional<quint64> replaySeed()
{
    bool ok = false;
    const quint64 seed = qEnvironmentVariable("GIMBAL_SIM_SEED").toULongLong(&ok);
    return ok ? std::optional(seed) : std::nullopt;
}

int simulationSeconds()
{
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("GIMBAL_SIM_SECONDS", &ok);
    return ok ? seconds : 60;
}

// gimbal-cli's run: a read of its own on a board that answers late, a value sent, and the run
// killed with answers owed; then a new run on the same device, by the same name or the other
// one. Its read must give the values the board holds after the kill, not an answer the killed
// run was owed.
void cliRunAfterKilledRun()
{
    const int lateMs = *rc::gen::element(300, 1500, 2500, 6500);
    const int killAtMs = *rc::gen::inRange(0, 4) * 1000 + 200;
    const int choice = *rc::gen::inRange(1, 5);
    const int gapMs = *rc::gen::element(0, 100, 3000, 20000);
    const bool restartsOnOpen = *rc::gen::arbitrary<bool>();
    const QString port = *rc::gen::element(SimulatedWorld::FirstTty, SimulatedWorld::FirstById);
    const QString nextPort = *rc::gen::element(SimulatedWorld::FirstTty, SimulatedWorld::FirstById);
    RC_TAG(lateMs, restartsOnOpen, port == nextPort);

    SimulatedWorld world;
    SimulatedBoard &board = *world.board(port);
    board.behaviour.reportDelayMs = lateMs;
    board.behaviour.restartsOnOpen = restartsOnOpen;
    const Parameter &rollP = *findParameter("gyroRollKp");
    const qint32 sent = toWireValue(rollP, int(rollP.boxMinimum) + choice);
    {
        ControllerSession killed(port, SessionPolicy::commandLine(), nullptr, world);
        RC_ASSERT(!killed.open());
        killed.startRead();
        world.time().advance(killAtMs);
        killed.sendValue(rollP, sent);
    }
    world.time().advance(gapMs);
    const WireValues afterKill = board.values();

    ControllerSession next(nextPort, SessionPolicy::commandLine(), nullptr, world);
    RC_ASSERT(!next.open());
    std::optional<Failure> ended;
    QObject::connect(&next, &ControllerSession::finished,
                     [&ended](const Failure &failure) { ended = failure; });
    next.startRead(QDeadlineTimer(60000));
    while (!ended && world.time().nowMs() < killAtMs + gapMs + 120000 && world.time().runNext())
        ;
    RC_ASSERT(ended.has_value());
    RC_ASSERT(ended->kind == Failure::Kind::None);
    const WireValues read = next.lastReport()->wireValues();
    if (read != board.values() || (!restartsOnOpen && read != afterKill))
        RC_FAIL(QStringLiteral("the new run read a stale answer\n  expected: Roll P %1\n  "
                               "seen:     Roll P %2\n%3")
                    .arg(board.values()[rollP.reportPosition])
                    .arg(read[rollP.reportPosition])
                    .arg(QString::fromUtf8(world.transcript()))
                    .toStdString());
}

struct SequenceRow
{
    QString name;
    QStringList lines;
    bool open = false;
    bool raw = false;
    bool noRuntimeFolder = false;
};

// "== name", then "open" for a fault not mended yet, "raw" for acts that reach the programs
// also where the window would refuse them and "no-runtime-folder" for a machine that gives the
// programs none, then the acts, one a line.
QList<SequenceRow> sequenceRows(const QString &table)
{
    QList<SequenceRow> rows;
    for (const QString &line : table.split(u'\n')) {
        if (line.startsWith(QLatin1StringView("== ")))
            rows.append({line.mid(3).trimmed(), {}, false});
        else if (!rows.isEmpty() && line.trimmed() == QLatin1StringView("open"))
            rows.last().open = true;
        else if (!rows.isEmpty() && line.trimmed() == QLatin1StringView("raw"))
            rows.last().raw = true;
        else if (!rows.isEmpty() && line.trimmed() == QLatin1StringView(NoRuntimeFolderWord))
            rows.last().noRuntimeFolder = true;
        else if (!rows.isEmpty())
            rows.last().lines.append(line);
    }
    return rows;
}

// The rules a sequence broke, with its transcript when asked for; empty when it kept them.
QString replay(const ActSequence &acts, bool windowRules, bool runtimeFolder)
{
    SimulationRun run;
    run.setWindowRules(windowRules);
    run.setRuntimeFolderAvailable(runtimeFolder);
    for (const Act &act : acts) {
        run.perform(act);
        if (!run.violations().isEmpty())
            return QString::fromStdString(failureText(run));
    }
    run.settle();
    if (run.violations().isEmpty())
        run.heal();
    return run.violations().isEmpty() ? QString() : QString::fromStdString(failureText(run));
}

// Random seeds stop after this many failing ones (GIMBAL_SIM_FAILURES, 3 unless set).
int failuresToCollect()
{
    bool ok = false;
    const int count = qEnvironmentVariableIntValue("GIMBAL_SIM_FAILURES", &ok);
    return ok ? count : 3;
}

} // namespace

class TestSimulation : public QObject
{
    Q_OBJECT

private slots:
    void sameSeedSameTraffic();
    void fixedSeeds();
    void regressions_data();
    void regressions();
    void randomSeeds();
    void cliReadAfterKilledRunIsNotStale();

private:
    void report(const QStringList &failures);
};

void TestSimulation::report(const QStringList &failures)
{
    if (failures.isEmpty())
        return;
    for (const QString &failure : failures)
        qWarning().noquote() << failure;
    QFAIL(qPrintable(QStringLiteral("%1 seed(s) broke a rule").arg(failures.size())));
}

void TestSimulation::sameSeedSameTraffic()
{
    QList<QByteArray> first;
    QList<QByteArray> second;
    transcripts = &first;
    checkSeed(7);
    transcripts = &second;
    checkSeed(7);
    transcripts = nullptr;
    QVERIFY(!first.isEmpty());
    QVERIFY(first.join().contains("> VMR"));
    QCOMPARE(second.size(), first.size());
    for (int run = 0; run < first.size(); ++run)
        QCOMPARE(second.at(run), first.at(run));
}

// One seed's sequences, as the failing run that printed it ran them: seeds are for exploring,
// and what they find is kept in the tables below as text.
void TestSimulation::fixedSeeds()
{
    if (!replaySeed())
        QSKIP("no GIMBAL_SIM_SEED to replay");
    report(QStringList{checkSeed(*replaySeed())}.filter(QRegularExpression(QStringLiteral("."))));
}

// Each row a sequence of acts as text (tests/sim/regressions.txt: faults found, some still
// open; tests/sim/explored.txt: what the suite's first seeds generated), replayed as written.
void TestSimulation::regressions_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("open");
    QTest::addColumn<bool>("raw");
    QTest::addColumn<bool>("noRuntimeFolder");
    for (const char *table : {"sim/regressions.txt", "sim/explored.txt"}) {
        const QString path = QFINDTESTDATA(table);
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(path));
        for (const SequenceRow &row : sequenceRows(QString::fromUtf8(file.readAll())))
            QTest::newRow(qPrintable(row.name))
                << row.lines << row.open << row.raw << row.noRuntimeFolder;
    }
}

void TestSimulation::regressions()
{
    QFETCH(QStringList, lines);
    QFETCH(bool, open);
    QFETCH(bool, raw);
    QFETCH(bool, noRuntimeFolder);
    QString error;
    const std::optional<ActSequence> acts = parseSequence(lines, &error);
    QVERIFY2(acts, qPrintable(error));
    const QString broken = replay(*acts, !raw, !noRuntimeFolder);
    if (!broken.isEmpty() && qEnvironmentVariableIsSet("GIMBAL_SIM_TRANSCRIPT"))
        qInfo().noquote() << broken;
    if (open)
        QEXPECT_FAIL("", "a known open fault (docs/DEVELOPING.md)", Continue);
    QVERIFY2(broken.isEmpty(), qPrintable(broken));
}

// The seeds after the fixed ones: the system's randomness, or, with GIMBAL_SIM_RANDOM_BASE set,
// the sequence that number alone decides, as the suite runs it, so that a run in CI can be
// repeated; scripts/soak.sh leaves it unset.
static quint64 nextRandomSeed()
{
    static std::optional<QRandomGenerator64> fromBase = []() -> std::optional<QRandomGenerator64> {
        bool ok = false;
        const quint64 base = qEnvironmentVariable("GIMBAL_SIM_RANDOM_BASE").toULongLong(&ok);
        return ok ? std::optional(QRandomGenerator64(base)) : std::nullopt;
    }();
    return fromBase ? fromBase->generate64() : QRandomGenerator::system()->generate64();
}

void TestSimulation::randomSeeds()
{
    if (replaySeed())
        QSKIP("replaying one seed");
    QElapsedTimer running;
    running.start();
    sequencesRun = 0;
    QStringList failures;
    int seeds = 0;
    while (running.elapsed() < simulationSeconds() * 1000LL &&
           failures.size() < failuresToCollect()) {
        const quint64 seed = nextRandomSeed();
        ++seeds;
        if (const QString failed = checkSeed(seed); !failed.isEmpty())
            failures.append(failed);
    }
    const double minutes = std::max<qint64>(1, running.elapsed()) / 60000.0;
    qInfo("%d seeds, %d sequences (with shrinking) in %.1f s: %.0f sequences a minute; %d broke "
          "only rules of known open faults",
          seeds, sequencesRun, running.elapsed() / 1000.0, sequencesRun / minutes, knownOpenSeen);
    if (verbose())
        qInfo().noquote() << generatedCounts().text();
    report(failures);
}

void TestSimulation::cliReadAfterKilledRunIsNotStale()
{
    rc::detail::TestParams params;
    params.seed = replaySeed().value_or(36);
    params.maxSuccess = 200;
    rc::detail::TestMetadata metadata;
    metadata.id = "cli";
    const rc::detail::TestResult result =
        rc::detail::checkTestable(&cliRunAfterKilledRun, metadata, params);
    if (result.template is<rc::detail::SuccessResult>())
        return;
    std::ostringstream shown;
    rc::detail::printResultMessage(result, shown);
    report({QStringLiteral("seed %1 (replay: GIMBAL_SIM_SEED=%1 tst_simulation "
                           "cliReadAfterKilledRunIsNotStale)\n%2")
                .arg(params.seed)
                .arg(QString::fromStdString(shown.str()))});
}

QTEST_GUILESS_MAIN(TestSimulation)
#include "tst_simulation.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
// Finding the controller's port: the finder in-process against pseudo-terminals and the real
// simulator, gimbal-cli find as a process, and the window's dialog offscreen.
#include "cliprocess.h"
#include "controllerfinder.h"
#include "findcontrollerdialog.h"
#include "mainwindow.h"
#include "pseudoterminalpair.h"
#include "seriallink.h"
#include "simulatorprocess.h"

#include <QAction>
#include <QComboBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <csignal>

#include <unistd.h>

namespace {

// The kind decides what CandidatePort sets up, how the far end reacts to a request and whether the
// port looks named by the user or listed by the system.
enum class FarEnd
{
    // Played by a simulator in its own process, so it answers even while this test's event loop is
    // not running.
    Answering,
    // Requests are read and recorded but never answered.
    Silent,
    // Goes away once it has been asked.
    Vanishing,
    // Answers every request with a flood of bytes that are no report.
    Garbage,
    // Kept open by another program, which took the port's lock: the open is refused.
    HeldByLock,
    // An enumerated USB adapter another program has open: never opened.
    HeldAdapter,
    // Listed by the system without USB ids.
    BuiltIn,
    // A path that cannot be opened; it is still tried, and ends as PortUnavailable.
    Missing
};

// One candidate port and whatever plays its far end.
class CandidatePort
{
public:
    // Sets up the far end completely before returning, so the description can be handed to a
    // finder straight away. The pseudo-terminal kinds need a running event loop afterwards to
    // notice requests.
    explicit CandidatePort(FarEnd kind)
        : kind(kind)
    {
        switch (kind) {
        case FarEnd::Answering:
            simulator = std::make_unique<SimulatorProcess>();
            port.name = simulator->devicePath();
            break;
        case FarEnd::BuiltIn:
            port.name = QStringLiteral("ttyS0");
            port.systemLocation = QStringLiteral("/dev/ttyS0");
            break;
        case FarEnd::Missing:
            port.name = QStringLiteral("/dev/ttyGIMBAL-NOT-THERE");
            break;
        // Silent, Vanishing, Garbage and both held kinds share a pseudo-terminal; they differ only
        // in who else has it open and in what onReadable() does.
        default:
            playFarEnd();
            break;
        }
        // The two kinds that imitate a port found by listing the system are not marked as given.
        // These are also the two the finder is expected to pass over without opening.
        port.given = kind != FarEnd::BuiltIn && kind != FarEnd::HeldAdapter;
    }

    // The holder would otherwise sleep on with the device open. Waiting for its end makes sure the
    // device has been let go before the pseudo-terminal is torn down.
    ~CandidatePort()
    {
        if (holder.state() != QProcess::NotRunning) {
            holder.kill();
            holder.waitForFinished();
        }
    }

    // Just the simulator is checked, as it is a separate process that may fail to start.
    bool isReady() const
    {
        return kind != FarEnd::Answering || (simulator && simulator->isRunning());
    }
    const PortDescription &description() const { return port; }
    // What the far end has read so far. It grows only while the event loop runs, and stays empty
    // for kinds without a pseudo-terminal, Answering included.
    QByteArray received() const { return bytes; }

private:
    void playFarEnd()
    {
        pty = std::make_unique<PseudoTerminalPair>();
        port.name = pty->devicePath();
        // The port's name has to be set by now, since the holder opens the device by that name.
        if (kind == FarEnd::HeldByLock || kind == FarEnd::HeldAdapter)
            holdDevice();
        if (kind == FarEnd::HeldAdapter) {
            port.systemLocation = pty->devicePath();
            port.hasUsbIds = true;
            port.vendorId = 0x0403;
            port.productId = 0x6001;
        }
        notifier = std::make_unique<QSocketNotifier>(pty->fileDescriptor(), QSocketNotifier::Read);
        // The lambda captures this object's address, so a CandidatePort must stay where it was
        // built. The connection ends with the notifier.
        QObject::connect(notifier.get(), &QSocketNotifier::activated, [this] { onReadable(); });
    }

    // Another program has the device open (so it is named), and an opener holds its lock.
    void holdDevice()
    {
        // The port name arrives as $0. The shell opens it for reading and writing on descriptor 3,
        // reports "held", then replaces itself with sleep, which inherits the descriptor. Because
        // of that exec, killing the process closes the device and leaves no child behind.
        holder.start(QStringLiteral("/bin/sh"),
                     {QStringLiteral("-c"),
                      QStringLiteral("exec 3<>\"$0\"; echo held; exec sleep 60"), port.name});
        // Waits for the "held" line, so the device is already open elsewhere before anything tries
        // the port.
        holder.waitForReadyRead(5000);
        if (kind == FarEnd::HeldByLock) {
            lockHolder = std::make_unique<SerialLink>(port.name);
            lockHolder->open();
        }
    }

    void onReadable()
    {
        const QByteArray arrived = pty->readAvailable();
        // Left enabled, the notifier would fire without pause and starve the rest of the test. It
        // rests for 50 ms and then looks again, in case someone has opened the device meanwhile.
        if (arrived.isEmpty()) {
            // Nobody has the device open: a hung-up end stays readable.
            notifier->setEnabled(false);
            // The notifier is the timer's context object, so if it is destroyed within the 50 ms
            // the callback never runs.
            QTimer::singleShot(50, notifier.get(), [this] {
                if (pty->fileDescriptor() >= 0)
                    notifier->setEnabled(true);
            });
            return;
        }
        // Recorded before the kind is acted on, so even a port that vanishes shows that it was
        // asked.
        bytes += arrived;
        if (kind == FarEnd::Vanishing) {
            notifier.reset();
            pty->closeControllerEnd();
        } else if (kind == FarEnd::Garbage) {
            // Grows by whole copies of the noise until it holds at least 16 KiB, and is sent anew
            // for each batch of bytes that arrives.
            QByteArray flood;
            while (flood.size() < 16 * 1024)
                flood += "\xff\xfe\x01 noise 12 34 \x80\x81 zz ###\r\n";
            // As much as the line takes now; the rest is dropped, as a flood would be.
            [[maybe_unused]] const ssize_t written =
                ::write(pty->fileDescriptor(), flood.constData(), size_t(flood.size()));
        }
    }

    FarEnd kind;
    PortDescription port;
    std::unique_ptr<SimulatorProcess> simulator;
    std::unique_ptr<PseudoTerminalPair> pty;
    // Declared after the pseudo-terminal and so destroyed before it: the notifier must not outlive
    // the descriptor it watches.
    std::unique_ptr<QSocketNotifier> notifier;
    // Kept open as long as the candidate lives, because closing the link would give up the lock.
    std::unique_ptr<SerialLink> lockHolder;
    QProcess holder;
    QByteArray bytes;
};

// gimbal-cli run while this test's event loop plays the far ends.
CliResult runCliServingPorts(const QStringList &arguments)
{
    // The wait goes through a signal spy because that keeps the event loop turning. A blocking
    // wait on the process would stop the far ends from reading or flooding, and the ports would
    // not behave as their kinds demand.
    QProcess cli;
    QSignalSpy finished(&cli, &QProcess::finished);
    cli.start(QStringLiteral(GIMBAL_CLI_PATH), arguments);
    // After a minute the process is killed. It then has no normal exit, and the result carries the
    // exit code -1, which no expected code matches.
    if (!finished.wait(60000))
        cli.kill();
    cli.waitForFinished();
    return {cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1,
            cli.readAllStandardOutput(), cli.readAllStandardError()};
}

using FarEnds = QList<FarEnd>;
using FailureKinds = QList<Failure::Kind>;

// Long enough for the simulator to answer, short enough to wait out several silent ports. With
// three candidates the finder test waits at most 3 * (2 * 1500 + 1000) + 5000 = 17000 ms.
constexpr int PortTimeoutMs = 1500;

} // namespace

class FinderTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void findsOnlyTheAnsweringPorts_data();
    void findsOnlyTheAnsweringPorts();
    void cancelLetsGoOfThePort();
    void cliNamesTheAnsweringPort();
    void cliSaysWhenNoneAnswered();
    void cliHelpWarnsAboutResets();
    void cliStopsAtCtrlC();
    void windowChoosesTheFoundPort();
    void windowDialogCancels();
    void windowOffersNoSearchWhileConnected();

private:
    // Holds the runtime folder of the current case. init() replaces it before each test function
    // and each data row, which removes the previous folder.
    std::unique_ptr<QTemporaryDir> dir;
};

void FinderTest::init()
{
    // Requests a silent port leaves unanswered are noted in the runtime folder; the next case
    // may be given the same pseudo-terminal number.
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(useFreshRuntimeFolder(dir->filePath(QStringLiteral("runtime"))));
}

// The two columns run in parallel: the outcome at an index belongs to the far end at the same
// index.
void FinderTest::findsOnlyTheAnsweringPorts_data()
{
    QTest::addColumn<FarEnds>("farEnds");
    QTest::addColumn<FailureKinds>("outcomes");

    // Silent ports on both sides of the answering one show that the search goes on after a silence
    // and also after a success.
    QTest::newRow("one answers among silent ones")
        << FarEnds{FarEnd::Silent, FarEnd::Answering, FarEnd::Silent}
        << FailureKinds{Failure::Kind::NoAnswer, Failure::Kind::None, Failure::Kind::NoAnswer};
    QTest::newRow("none answers") << FarEnds{FarEnd::Silent, FarEnd::Missing}
                                  << FailureKinds{Failure::Kind::NoAnswer,
                                                  Failure::Kind::PortUnavailable};
    // The loss must be reported as such, not as a missing answer, and must not keep the next port
    // from being tried.
    QTest::newRow("vanishes mid-probe")
        << FarEnds{FarEnd::Vanishing, FarEnd::Answering}
        << FailureKinds{Failure::Kind::DeviceLost, Failure::Kind::None};
    QTest::newRow("floods garbage") << FarEnds{FarEnd::Garbage, FarEnd::Answering}
                                    << FailureKinds{Failure::Kind::Garbled, Failure::Kind::None};
    // Both held ports end as PortHeld, by different routes: the locked one is tried and refused,
    // the adapter is passed over. Of three candidates, two are therefore announced as tried.
    QTest::newRow("held by another program")
        << FarEnds{FarEnd::HeldByLock, FarEnd::HeldAdapter, FarEnd::Answering}
        << FailureKinds{Failure::Kind::PortHeld, Failure::Kind::PortHeld, Failure::Kind::None};
    QTest::newRow("built-in port") << FarEnds{FarEnd::BuiltIn, FarEnd::Answering}
                                   << FailureKinds{Failure::Kind::PortBuiltIn, Failure::Kind::None};
}

void FinderTest::findsOnlyTheAnsweringPorts()
{
    QFETCH(FarEnds, farEnds);
    QFETCH(FailureKinds, outcomes);
    // Held by pointer so that the candidates keep their addresses as the list grows. They are
    // declared before the finder and so outlive it.
    std::vector<std::unique_ptr<CandidatePort>> ports;
    QList<PortDescription> candidates;
    for (const FarEnd kind : farEnds) {
        ports.push_back(std::make_unique<CandidatePort>(kind));
        QVERIFY(ports.back()->isReady());
        candidates.append(ports.back()->description());
    }

    ControllerFinder finder;
    finder.setPortTimeout(PortTimeoutMs);
    QHash<QString, Failure::Kind> results;
    QHash<QString, QString> details;
    QStringList probed;
    QList<int> counts;
    // The index counts from 1: the name is appended first, so the first port arrives with index 1
    // and a list of size 1.
    connect(&finder, &ControllerFinder::probing, this,
            [&](const QString &port, int index, int count) {
                probed.append(port);
                QCOMPARE(index, probed.size());
                counts.append(count);
            });
    // Every candidate gets exactly one result, including those that are never tried, for which no
    // probing signal comes.
    connect(&finder, &ControllerFinder::portResult, this,
            [&](const QString &port, const Failure &result) {
                QVERIFY2(!results.contains(port), qPrintable(port));
                results.insert(port, result.kind);
                details.insert(port, result.detail);
            });
    QSignalSpy finished(&finder, &ControllerFinder::finished);
    finder.start(candidates);
    // Each port is bounded by its time-out (a sure read at most twice that).
    QVERIFY(finished.wait(int(candidates.size()) * (2 * PortTimeoutMs + 1000) + 5000));

    QStringList expectedFound;
    QStringList expectedProbed;
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        const QString name = candidates[i].name;
        QVERIFY2(results.contains(name), qPrintable(name));
        QVERIFY2(results[name] == outcomes[i],
                 qPrintable(
                     QStringLiteral("%1: %2 (%3)")
                         .arg(name, QVariant::fromValue(results[name]).toString(), details[name])));
        if (outcomes[i] == Failure::Kind::None)
            expectedFound.append(name);
        // PortHeld alone does not tell whether a port was tried, so the far end's kind decides
        // between the two held cases.
        const bool skipped =
            outcomes[i] == Failure::Kind::PortBuiltIn ||
            (outcomes[i] == Failure::Kind::PortHeld && farEnds[i] == FarEnd::HeldAdapter);
        if (!skipped)
            expectedProbed.append(name);
        // A port that is not tried is never written to.
        if (skipped)
            QVERIFY(ports[i]->received().isEmpty());
        if (outcomes[i] == Failure::Kind::PortHeld)
            QVERIFY2(details[name].contains(QStringLiteral("in use by another program")),
                     qPrintable(details[name]));
    }
    // Found and tried ports are both expected in the order of the candidates.
    QCOMPARE(finished.first().first().toStringList(), expectedFound);
    QCOMPARE(probed, expectedProbed);
    // The announced total leaves out skipped ports from the very first signal on, so progress
    // reads "1 of 2" and not "1 of 3" when one of three is passed over.
    for (const int count : counts)
        QCOMPARE(count, expectedProbed.size());
    QVERIFY(!finder.wasCancelled());
    QVERIFY(!finder.isRunning());
}

void FinderTest::cancelLetsGoOfThePort()
{
    CandidatePort silent(FarEnd::Silent);
    ControllerFinder finder;
    QSignalSpy probing(&finder, &ControllerFinder::probing);
    QSignalSpy finished(&finder, &ControllerFinder::finished);
    // The missing port exists only for this statement; the list keeps a copy of its description.
    // It stands second to show that cancelling stops the search from moving on.
    finder.start({silent.description(), CandidatePort(FarEnd::Missing).description()});
    QVERIFY(probing.wait(5000));
    // Waits for the request to arrive, so the cancel strikes while the port is open and an answer
    // is awaited.
    QTRY_VERIFY(!silent.received().isEmpty());
    finder.cancel();
    // No event loop runs in between, so cancel() itself must emit finished before it returns.
    QCOMPARE(finished.size(), 1);
    QVERIFY(finder.wasCancelled());
    // Only the first port was tried, and it is free again at once.
    QCOMPARE(probing.size(), 1);
    // Opening succeeds only if the finder has given up both the device and its lock, although it
    // still exists.
    SerialLink again(silent.description().name);
    QVERIFY(again.open());
}

void FinderTest::cliNamesTheAnsweringPort()
{
    CandidatePort silent(FarEnd::Silent);
    SimulatorProcess simulator;
    QVERIFY(simulator.isRunning());
    const CliResult result = runCliServingPorts({QStringLiteral("find"), QStringLiteral("--port"),
                                                 silent.description().name,
                                                 QStringLiteral("--port"), simulator.devicePath(),
                                                 QStringLiteral("--timeout"), QStringLiteral("1")});
    QVERIFY2(result.exitCode == 0, result.err.constData());
    // Standard output carries nothing but the found port, with the name as its first tab-separated
    // field, so scripts can read it. Progress and failures go to standard error.
    const QList<QByteArray> lines = result.out.trimmed().split('\n');
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines.first().split('\t').first(), simulator.devicePath().toUtf8());
    const QByteArray silentName = silent.description().name.toUtf8();
    QVERIFY2(result.err.contains("trying " + silentName + " (1 of 2)"), result.err.constData());
    QVERIFY2(result.err.contains("trying " + simulator.devicePath().toUtf8() + " (2 of 2)"),
             result.err.constData());
    QVERIFY2(result.err.contains(silentName + ": no answer within 1 s"), result.err.constData());
}

void FinderTest::cliSaysWhenNoneAnswered()
{
    CandidatePort silent(FarEnd::Silent);
    CandidatePort garbage(FarEnd::Garbage);
    const CliResult result = runCliServingPorts(
        {QStringLiteral("find"), QStringLiteral("--port"), silent.description().name,
         QStringLiteral("--port"), garbage.description().name, QStringLiteral("--timeout"),
         QStringLiteral("1")});
    // Exit code 1 means the search ran and found nothing; the stray argument below is a usage
    // error and gives 2.
    QCOMPARE(result.exitCode, 1);
    QVERIFY(result.out.isEmpty());
    QVERIFY2(result.err.contains("no readable report"), result.err.constData());
    QVERIFY2(result.err.contains("no controller answered on the 2 ports tried"),
             result.err.constData());

    const CliResult extra = runCli({QStringLiteral("find"), QStringLiteral("ttyUSB0")});
    QCOMPARE(extra.exitCode, 2);
}

void FinderTest::cliHelpWarnsAboutResets()
{
    const CliResult help = runCli({QStringLiteral("find"), QStringLiteral("--help")});
    QCOMPARE(help.exitCode, 0);
    // Folds line breaks and indentation into single spaces, so a phrase is found even where the
    // help text wraps in the middle of it.
    const QByteArray text = help.out.simplified();
    for (const char *needle :
         {"resets many boards", "3D printers, Arduinos", "only runs when asked",
          "skips built-in serial ports", "another program holds"})
        QVERIFY2(text.contains(needle), needle);
}

void FinderTest::cliStopsAtCtrlC()
{
    CandidatePort silent(FarEnd::Silent);
    QProcess cli;
    QSignalSpy finished(&cli, &QProcess::finished);
    QByteArray err;
    // Collected as it arrives, since reading empties the process's buffer and the text is checked
    // only after the exit.
    connect(&cli, &QProcess::readyReadStandardError, this,
            [&] { err += cli.readAllStandardError(); });
    cli.start(QStringLiteral(GIMBAL_CLI_PATH),
              {QStringLiteral("find"), QStringLiteral("--port"), silent.description().name,
               QStringLiteral("--timeout"), QStringLiteral("30")});
    // Once the port has been asked, the tool is in the middle of its wait. Its time-out of 30 s
    // lies well beyond the 5 s allowed below, so a timely exit can only come from the signal.
    QTRY_VERIFY_WITH_TIMEOUT(!silent.received().isEmpty(), 10000);
    ::kill(pid_t(cli.processId()), SIGINT);
    QVERIFY(finished.wait(5000));
    // The shell convention for a program ended by a signal, here 128 + 2 = 130, returned as an
    // ordinary exit code.
    QCOMPARE(cli.exitCode(), 128 + SIGINT);
    QVERIFY2(err.contains("trying"), err.constData());
    SerialLink again(silent.description().name);
    QVERIFY(again.open());
}

void FinderTest::windowChoosesTheFoundPort()
{
    SimulatorProcess simulator;
    QVERIFY(simulator.isRunning());
    // The missing and the built-in port come first, so the search has to get past a failed open
    // and a skipped port to reach the simulator.
    QList<PortDescription> ports = {CandidatePort(FarEnd::Missing).description(),
                                    CandidatePort(FarEnd::BuiltIn).description()};
    PortDescription answering;
    answering.name = simulator.devicePath();
    answering.given = true;
    ports.append(answering);
    MainWindow window([ports] { return ports; }, ports);
    window.show();
    auto *list = window.findChild<QComboBox *>(QStringLiteral("comboBox"));
    // Makes sure the port is not selected from the start; otherwise the comparison after the
    // search would prove nothing.
    QVERIFY(list->currentText() != simulator.devicePath());

    window.findChild<QAction *>(QStringLiteral("findControllerAction"))->trigger();
    // It goes once the search has ended.
    const QPointer<FindControllerDialog> dialog = window.findChild<FindControllerDialog *>();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QTRY_COMPARE(list->currentText(), simulator.devicePath());
    QVERIFY(window.statusBar()->currentMessage().contains(simulator.devicePath()));
    // The dialog may be deleted a little after the port is chosen, so its end is awaited rather
    // than checked at once.
    QTRY_VERIFY(!window.findChild<FindControllerDialog *>());
}

void FinderTest::windowDialogCancels()
{
    CandidatePort silent(FarEnd::Silent);
    const QList<PortDescription> ports = {silent.description()};
    MainWindow window([ports] { return ports; }, ports);
    window.show();
    window.findController();
    const QPointer<FindControllerDialog> dialog = window.findChild<FindControllerDialog *>();
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->labelText().contains(
        QStringLiteral("Trying %1 (1 of 1)").arg(silent.description().name)));
    // Cancelling before the request has gone out would not show that an open port is released.
    QTRY_VERIFY(!silent.received().isEmpty());
    auto *cancel = dialog->findChild<QPushButton *>();
    QVERIFY(cancel);
    // A real click tests the whole path from the button through the dialog to the finder.
    QTest::mouseClick(cancel, Qt::LeftButton);
    QTRY_VERIFY(!window.findChild<FindControllerDialog *>());
    QVERIFY(window.statusBar()->currentMessage().contains(QStringLiteral("cancelled")));
    SerialLink again(silent.description().name);
    QVERIFY(again.open());
}

void FinderTest::windowOffersNoSearchWhileConnected()
{
    SimulatorProcess simulator;
    QVERIFY(simulator.isRunning());
    MainWindow window(QStringList{simulator.devicePath()});
    auto *action = window.findChild<QAction *>(QStringLiteral("findControllerAction"));
    QVERIFY(window.actions().contains(action));
    QVERIFY(action->isEnabled());
    // The status tip is checked in both states: it must say something while the search is offered,
    // and point to disconnecting while it is not.
    QVERIFY(!action->statusTip().isEmpty());
    QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("OpenpushButton")),
                      Qt::LeftButton);
    QVERIFY(window.isConnected());
    QVERIFY(!action->isEnabled());
    QVERIFY(action->statusTip().contains(QStringLiteral("Disconnect")));
    // Disabling the action stops only the menu and its shortcut. The method can still be called
    // directly, and must then open no dialog while connected.
    window.findController();
    QVERIFY(!window.findChild<FindControllerDialog *>());
    QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("ClosepushButton")),
                      Qt::LeftButton);
    QVERIFY(action->isEnabled());
}

// The window cases need a full widget application, even though the finder and command-line cases
// would do without one.
QTEST_MAIN(FinderTest)
#include "tst_finder.moc"

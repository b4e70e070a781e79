// SPDX-License-Identifier: GPL-3.0-or-later
// A serial lock file of another user, left behind or held, is named when the port will not open.
#include "cliprocess.h"
#include "portdiagnosis.h"
#include "simulatorprocess.h"
#include "testdata.h"

#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSysInfo>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The user who left the lock: neither us nor the user who then tries the port.
constexpr uid_t daemonUid = 1;

const QStringList asNobody = {QStringLiteral("setpriv"), QStringLiteral("--reuid=nobody"),
                              QStringLiteral("--regid=nogroup"), QStringLiteral("--clear-groups")};

// In a pid namespace of its own, where no one else takes pids: gimbal-cli holds the port; its
// lock companion is stopped; gimbal-cli is killed; with "1", the next pid is set so that a new
// program (sleep) gets gimbal-cli's pid and takes the port's lock under it; the companion goes
// on. Prints "kept" or "removed" for the lock.
const char *const pidUsedAgainScenario = R"sh(
set -u
cli=$1 device=$2 reuse=$3
shift 3
"$cli" --port "$device" --timeout 60 read >/dev/null 2>&1 &
program=$!
lock=
for attempt in $(seq 400); do
    for folder in "$@"; do
        [ -e "$folder/$LOCK_NAME" ] && lock=$folder/$LOCK_NAME
    done
    [ -n "$lock" ] && break
    sleep 0.05
done
[ -n "$lock" ] || { echo "gimbal-cli took no lock"; exit 1; }
companion=$(pgrep -P "$program")
[ -n "$companion" ] || { echo "no companion"; exit 1; }
kill -STOP "$companion"
started=$(cut -d' ' -f22 "/proc/$program/stat")
kill -KILL "$program"
wait "$program"
if [ "$reuse" = 1 ]; then
    echo $((program - 1)) >/proc/sys/kernel/ns_last_pid
    sleep 60 &
    holder=$!
    [ "$holder" = "$program" ] || { echo "the pid was not used again"; exit 1; }
    [ "$(cut -d' ' -f22 "/proc/$holder/stat")" != "$started" ] || { echo "same start"; exit 1; }
    printf '%10d\nsleep\n%s\n' "$holder" "$(hostname)" >"$lock"
fi
kill -CONT "$companion"
for attempt in $(seq 400); do
    state=$(cut -d' ' -f3 "/proc/$companion/stat" 2>/dev/null)
    { [ -z "$state" ] || [ "$state" = Z ]; } && break
    sleep 0.05
done
[ -e "$lock" ] && echo kept || echo removed
[ "$reuse" = 1 ] && kill "$holder"
rm -f "$lock"
)sh";

// gimbal-cli holds the port; prints what its lock companion keeps open, one "fd target" a line.
const char *const companionDescriptorsScenario = R"sh(
set -u
cli=$1 device=$2
"$cli" --port "$device" --timeout 60 read >/dev/null 2>&1 &
program=$!
companion=
for attempt in $(seq 400); do
    companion=$(pgrep -P "$program")
    [ -n "$companion" ] && [ -e "/proc/$companion/fd/3" ] && break
    sleep 0.05
done
[ -n "$companion" ] || { echo "no companion"; kill "$program"; exit 1; }
for fd in /proc/"$companion"/fd/*; do
    echo "${fd##*/} $(readlink "$fd")"
done
kill "$program"
wait "$program" 2>/dev/null
)sh";

qint64 pidOfEndedProcess()
{
    QProcess ended;
    ended.start(QStringLiteral("true"), QStringList{});
    const qint64 pid = ended.processId();
    ended.waitForFinished();
    return pid;
}

} // namespace

class PortLockTest : public QObject
{
    Q_OBJECT

private slots:
    void lockOfAnotherUserIsNamed_data();
    void lockOfAnotherUserIsNamed();
    void companionLeavesTheLockOfAProgramThatGotThePid_data();
    void companionLeavesTheLockOfAProgramThatGotThePid();
    void companionKeepsNothingOfTheProgramOpen();
};

void PortLockTest::lockOfAnotherUserIsNamed_data()
{
    QTest::addColumn<bool>("holderRuns");
    QTest::newRow("left behind") << false;
    QTest::newRow("held") << true;
}

void PortLockTest::lockOfAnotherUserIsNamed()
{
    QFETCH(bool, holderRuns);
    CliOptions options;
    options.wrapper = asNobody;
    if (::geteuid() != 0 || runCli({QStringLiteral("--version")}, options).exitCode != 0)
        QSKIP("needs root, to leave a lock as one user and try the port as another");
    SimulatorProcess simulator;
    QVERIFY(simulator.isRunning());
    const QString device = simulator.devicePath();
    QCOMPARE(::chmod(QFile::encodeName(device).constData(), 0666), 0);

    QProcess holder;
    qint64 pid = 0;
    if (holderRuns) {
        holder.start(QStringLiteral("sleep"), {QStringLiteral("60")});
        QVERIFY(holder.waitForStarted());
        pid = holder.processId();
    } else {
        pid = pidOfEndedProcess();
    }
    const QString lock = QStringLiteral("/var/lock/") + PortDiagnosis::lockFileName(device);
    QVERIFY(!QFile::exists(lock));
    const auto removeLock = qScopeGuard([&] {
        QFile::remove(lock);
        holder.kill();
        holder.waitForFinished();
    });
    const QByteArray contents =
        QByteArray::number(pid) + "\ngimbal-config\n" + QSysInfo::machineHostName().toUtf8() + '\n';
    QVERIFY(TestData::writeFile(lock, contents));
    QCOMPARE(::chown(QFile::encodeName(lock).constData(), daemonUid, daemonUid), 0);

    const CliResult result = runCli({QStringLiteral("--port"), device, QStringLiteral("--timeout"),
                                     QStringLiteral("2"), QStringLiteral("read")},
                                    options);
    QCOMPARE(result.exitCode, 1);
    const QByteArray expected =
        holderRuns
            ? device.toUtf8() + " is in use by another program: sleep (pid " +
                  QByteArray::number(pid) + ")"
            : device.toUtf8() + " is locked by the file " + lock.toUtf8() +
                  ", left behind by gimbal-config (pid " + QByteArray::number(pid) +
                  ") of the user daemon, which no longer runs. Remove the file (as that user, or "
                  "as root: sudo rm " +
                  lock.toUtf8() + "), then connect again.";
    QVERIFY2(result.err.contains(expected), result.err.constData());
    QVERIFY(QFile::exists(lock));
}

void PortLockTest::companionLeavesTheLockOfAProgramThatGotThePid_data()
{
    QTest::addColumn<bool>("pidUsedAgain");
    QTest::addColumn<QByteArray>("lock");
    QTest::newRow("the pid is free: the lock left behind goes") << false << QByteArray("removed");
    QTest::newRow("another program has the pid: its lock stays") << true << QByteArray("kept");
}

// The companion waits on a pipe and may run long after its program ended, when the pid is
// another program's: it removes only a lock of the process it was started for.
void PortLockTest::companionLeavesTheLockOfAProgramThatGotThePid()
{
    QFETCH(bool, pidUsedAgain);
    QFETCH(QByteArray, lock);
    const QStringList namespaceOfItsOwn = {QStringLiteral("--pid"), QStringLiteral("--fork"),
                                           QStringLiteral("--mount-proc")};
    if (::geteuid() != 0 ||
        QProcess::execute(QStringLiteral("unshare"),
                          namespaceOfItsOwn + QStringList{QStringLiteral("true")}) != 0)
        QSKIP("needs root and a pid namespace, to give a pid to another program at will");
    SimulatorProcess simulator({QStringLiteral("--silent")});
    QVERIFY(simulator.isRunning());
    const QString device = simulator.devicePath();
    QProcess scenario;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LOCK_NAME"), PortDiagnosis::lockFileName(device));
    scenario.setProcessEnvironment(environment);
    scenario.start(QStringLiteral("unshare"),
                   namespaceOfItsOwn +
                       QStringList{QStringLiteral("bash"), QStringLiteral("-c"),
                                   QString::fromLatin1(pidUsedAgainScenario),
                                   QStringLiteral("scenario"), QStringLiteral(GIMBAL_CLI_PATH),
                                   device,
                                   pidUsedAgain ? QStringLiteral("1") : QStringLiteral("0")} +
                       PortDiagnosis::lockFolders());
    QVERIFY(scenario.waitForFinished(120000));
    QCOMPARE(scenario.readAllStandardOutput().trimmed(), lock);
}

// The companion is forked when the first port opens, from a process that has its event loop,
// perhaps a display connection and other ports open by then: holding any of them would keep a
// port open after the program closed it. It keeps the standard streams (on /dev/null) and its
// end of the pipe.
void PortLockTest::companionKeepsNothingOfTheProgramOpen()
{
    SimulatorProcess simulator({QStringLiteral("--silent")});
    QVERIFY(simulator.isRunning());
    QProcess scenario;
    scenario.start(QStringLiteral("bash"),
                   {QStringLiteral("-c"), QString::fromLatin1(companionDescriptorsScenario),
                    QStringLiteral("scenario"), QStringLiteral(GIMBAL_CLI_PATH),
                    simulator.devicePath()});
    QVERIFY(scenario.waitForFinished(60000));
    const QStringList kept =
        QString::fromLocal8Bit(scenario.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(kept.size(), 4);
    for (int standard = 0; standard < 3; ++standard)
        QCOMPARE(kept.at(standard), QStringLiteral("%1 /dev/null").arg(standard));
    QVERIFY2(kept.at(3).startsWith(QStringLiteral("3 pipe:")), qPrintable(kept.at(3)));
}

QTEST_GUILESS_MAIN(PortLockTest)
#include "tst_portlock.moc"

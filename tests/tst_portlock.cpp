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

QTEST_GUILESS_MAIN(PortLockTest)
#include "tst_portlock.moc"

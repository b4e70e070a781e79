// SPDX-License-Identifier: GPL-3.0-or-later
#include "instanceguard.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// Runs the probe on the directory as a child process and returns what it printed, trimmed, for
// callers to compare with "held" or "acquired". The result of the wait is not checked: a probe
// that does not start, or is still silent after 10 s, gives an empty string, which matches neither
// word and so fails the caller's comparison.
QString askInAnotherProcess(const QString &directory)
{
    QProcess probe;
    probe.start(QStringLiteral(GUARD_PROBE_PATH), {directory});
    probe.waitForFinished(10000);
    return QString::fromLatin1(probe.readAllStandardOutput().trimmed());
}

// Starts a process that takes the guard and keeps it until it is killed or its stdin closes.
bool startHolder(QProcess &holder, const QString &directory)
{
    holder.start(QStringLiteral(GUARD_PROBE_PATH), {directory, QStringLiteral("--hold")});
    // The probe's first output means that it has made its decision. Without this wait a test could
    // ask for the guard before the holder has it.
    if (!holder.waitForReadyRead(10000))
        return false;
    return holder.readLine().trimmed() == "acquired";
}

} // namespace

// The cases with a holder use real processes: a child keeps the guard, and the question comes from
// a second child or from a guard in the test process itself. Each of them works in a temporary
// directory of its own, so a guard held elsewhere cannot change the answer.
class InstanceGuardTest : public QObject
{
    Q_OBJECT

private slots:
    void secondProcessIsRefusedWhileFirstHolds();
    void guardIsFreeAfterHolderEnds_data();
    void guardIsFreeAfterHolderEnds();
    void unwritableDirectoryLetsUsStart();
    void lockNameCarriesUserAndSession();
    void defaultDirectoryIsPrivateRuntimeDirectory();
};

void InstanceGuardTest::secondProcessIsRefusedWhileFirstHolds()
{
    QTemporaryDir dir;
    QProcess holder;
    QVERIFY(startHolder(holder, dir.path()));
    QCOMPARE(askInAnotherProcess(dir.path()), QStringLiteral("held"));
    // The id is part of the lock's name, so this guard meets the holder's only when both the id
    // and the directory agree with the probe's.
    InstanceGuard here(QStringLiteral("my_app_id"), dir.path());
    QCOMPARE(here.acquire(), InstanceGuard::Outcome::HeldElsewhere);
    // Asking again gives the same answer; the guard is decided once.
    QCOMPARE(here.acquire(), InstanceGuard::Outcome::HeldElsewhere);
    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished(10000));
}

void InstanceGuardTest::guardIsFreeAfterHolderEnds_data()
{
    QTest::addColumn<bool>("killed");
    QTest::newRow("ends normally") << false;
    QTest::newRow("killed") << true;
}

void InstanceGuardTest::guardIsFreeAfterHolderEnds()
{
    QFETCH(bool, killed);
    QTemporaryDir dir;
    QProcess holder;
    QVERIFY(startHolder(holder, dir.path()));
    // On Unix kill() sends SIGKILL, so the holder gets no chance to release anything itself;
    // closing its stdin lets it end in its own way. Both must leave the guard free.
    if (killed)
        holder.kill();
    else
        holder.closeWriteChannel();
    // The holder has to be gone before the next question, or the answer could still be "held".
    QVERIFY(holder.waitForFinished(10000));
    QCOMPARE(askInAnotherProcess(dir.path()), QStringLiteral("acquired"));
}

void InstanceGuardTest::unwritableDirectoryLetsUsStart()
{
    // Nothing can be created below a regular file, not even by root.
    InstanceGuard guard(QStringLiteral("my_app_id"), QStringLiteral("/dev/null/nowhere"));
    // A lock that cannot be created is reported apart from HeldElsewhere, so a caller can tell a
    // bad directory from another running instance.
    QCOMPARE(guard.acquire(), InstanceGuard::Outcome::Unavailable);
}

void InstanceGuardTest::lockNameCarriesUserAndSession()
{
    // A session id with slashes would turn the file name into a path. Each slash becomes an
    // underscore and the dots stay: "c2/../x" ends up as "c2_.._x".
    qputenv("XDG_SESSION_ID", "c2/../x");
    const QString name = InstanceGuard::lockFileName(QStringLiteral("my_app_id"));
    QVERIFY2(name.startsWith(QStringLiteral("my_app_id-%1-").arg(::getuid())), qPrintable(name));
    QVERIFY2(name.endsWith(QStringLiteral("-c2_.._x.lock")), qPrintable(name));
    QVERIFY(!name.contains(u'/'));
    // Without a session id the name stops after the user id, with no dash left over before
    // ".lock".
    qunsetenv("XDG_SESSION_ID");
    QCOMPARE(InstanceGuard::lockFileName(QStringLiteral("my_app_id")),
             QStringLiteral("my_app_id-%1.lock").arg(::getuid()));
}

void InstanceGuardTest::defaultDirectoryIsPrivateRuntimeDirectory()
{
    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // This has to be set before the process first asks for the default directory, because that
    // first choice is kept, as the comparison after qunsetenv shows.
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    QCOMPARE(InstanceGuard::defaultDirectory(), runtime.path());
    qunsetenv("XDG_RUNTIME_DIR");
    // Chosen once per process; the choice without a runtime folder is tested on its own.
    QCOMPARE(InstanceGuard::defaultDirectory(), runtime.path());
}

QTEST_GUILESS_MAIN(InstanceGuardTest)
#include "tst_instanceguard.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
#include "exitwait.h"

#include <QTest>

Q_DECLARE_METATYPE(ExitWait::Outcome)

// The acts, one letter each: X Exit while a Save runs, x Exit while none runs, W a Save ended
// with its file written, F a Save ended without, R a file refused.
class ExitWaitTest : public QObject
{
    Q_OBJECT

private slots:
    void outcomes_data();
    void outcomes();
};

namespace {

using Outcome = ExitWait::Outcome;

// What each act leads to: for X and x, Exit when the window may ask at once, NotWaiting when
// it waits.
Outcome act(ExitWait &wait, QChar letter)
{
    switch (letter.unicode()) {
    case u'X':
        return wait.asked(true) ? Outcome::NotWaiting : Outcome::Exit;
    case u'x':
        return wait.asked(false) ? Outcome::NotWaiting : Outcome::Exit;
    case u'W':
        return wait.saveEnded(true);
    case u'F':
        return wait.saveEnded(false);
    default:
        return wait.saveRefused();
    }
}

} // namespace

void ExitWaitTest::outcomes_data()
{
    QTest::addColumn<QString>("acts");
    QTest::addColumn<QList<Outcome>>("outcomes");
    QTest::newRow("no Save: asks at once") << QStringLiteral("x") << QList{Outcome::Exit};
    QTest::newRow("waits, then the file is written")
        << QStringLiteral("XW") << QList{Outcome::NotWaiting, Outcome::Exit};
    QTest::newRow("waits, the controller did not answer")
        << QStringLiteral("XF") << QList{Outcome::NotWaiting, Outcome::StayOpen};
    QTest::newRow("waits, the file is refused")
        << QStringLiteral("XR") << QList{Outcome::NotWaiting, Outcome::StayOpen};
    QTest::newRow("a refused file ends the wait once: the next Save closes nothing")
        << QStringLiteral("XRW")
        << QList{Outcome::NotWaiting, Outcome::StayOpen, Outcome::NotWaiting};
    QTest::newRow("a Save without Exit closes nothing")
        << QStringLiteral("WFR")
        << QList{Outcome::NotWaiting, Outcome::NotWaiting, Outcome::NotWaiting};
    QTest::newRow("Exit twice while it waits: one close")
        << QStringLiteral("XXWW")
        << QList{Outcome::NotWaiting, Outcome::NotWaiting, Outcome::Exit, Outcome::NotWaiting};
    QTest::newRow("asked again after the Save ended: at once")
        << QStringLiteral("XFx") << QList{Outcome::NotWaiting, Outcome::StayOpen, Outcome::Exit};
}

void ExitWaitTest::outcomes()
{
    QFETCH(QString, acts);
    QFETCH(QList<Outcome>, outcomes);
    ExitWait wait;
    for (qsizetype step = 0; step < acts.size(); ++step)
        QCOMPARE(act(wait, acts.at(step)), outcomes.at(step));
}

QTEST_APPLESS_MAIN(ExitWaitTest)
#include "tst_exitwait.moc"

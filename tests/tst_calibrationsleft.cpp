// SPDX-License-Identifier: GPL-3.0-or-later
#include "calibrationsleft.h"

#include <QTest>

// The acts, one letter each: S Calibrate pressed while none runs, s pressed while one runs,
// E a final acknowledgement.
class CalibrationsLeftTest : public QObject
{
    Q_OBJECT

private slots:
    void endsOwed_data();
    void endsOwed();
};

// Each letter of acts pairs with the owed entry at the same index, so a new row needs as many
// numbers as letters.
void CalibrationsLeftTest::endsOwed_data()
{
    QTest::addColumn<QString>("acts");
    // After each act: the ends still owed.
    QTest::addColumn<QList<int>>("owed");
    QTest::newRow("one calibration") << QStringLiteral("SE") << QList<int>{1, 0};
    QTest::newRow("pressed twice, two ends") << QStringLiteral("SsEE") << QList<int>{1, 2, 1, 0};
    // The second S is pressed while none runs, so the count starts again at 1 instead of rising to
    // 2, and the single E then brings it to 0.
    QTest::newRow("an unfinished one, then a new one")
        << QStringLiteral("SSE") << QList<int>{1, 1, 0};
    QTest::newRow("two unfinished, then a new one")
        << QStringLiteral("SsSE") << QList<int>{1, 2, 1, 0};
    QTest::newRow("an end nobody asked for") << QStringLiteral("E") << QList<int>{0};
    QTest::newRow("a late end, then a new one") << QStringLiteral("SEES") << QList<int>{1, 0, 0, 1};
}

void CalibrationsLeftTest::endsOwed()
{
    QFETCH(QString, acts);
    QFETCH(QList<int>, owed);
    CalibrationsLeft left;
    for (qsizetype step = 0; step < acts.size(); ++step) {
        const QChar act = acts.at(step);
        // finished() has to return true whenever nothing is owed afterwards. For "SsEE" that is
        // false at the first E, with 1 left, and true at the second.
        if (act == u'E')
            QCOMPARE(left.finished(), owed.at(step) == 0);
        else
            left.started(act == u's');
        QCOMPARE(left.count(), owed.at(step));
        QCOMPARE(left.isOwed(), owed.at(step) > 0);
    }
}

QTEST_GUILESS_MAIN(CalibrationsLeftTest)
#include "tst_calibrationsleft.moc"

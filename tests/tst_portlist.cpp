// SPDX-License-Identifier: GPL-3.0-or-later
#include "portlist.h"

#include <QTest>

class PortListTest : public QObject
{
    Q_OBJECT

private slots:
    void offeredNames_data();
    void offeredNames();
};

void PortListTest::offeredNames_data()
{
    QTest::addColumn<bool>("calloutOnly");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("macOS: callout devices only")
        << true << QStringList{QStringLiteral("cu.usbserial-A1"), QStringLiteral("cu.Bluetooth")};
    QTest::newRow("elsewhere: everything")
        << false
        << QStringList{QStringLiteral("cu.usbserial-A1"), QStringLiteral("tty.usbserial-A1"),
                       QStringLiteral("cu.Bluetooth"), QStringLiteral("ttyUSB0")};
}

void PortListTest::offeredNames()
{
    QFETCH(bool, calloutOnly);
    QFETCH(QStringList, names);
    const QList<PortEntry> ports = {
        {QStringLiteral("cu.usbserial-A1"), QStringLiteral("/dev/cu.usbserial-A1")},
        {QStringLiteral("tty.usbserial-A1"), QStringLiteral("/dev/tty.usbserial-A1")},
        {QStringLiteral("cu.Bluetooth"), QStringLiteral("/dev/cu.Bluetooth")},
        {QStringLiteral("ttyUSB0"), QStringLiteral("/dev/ttyUSB0")},
    };
    QCOMPARE(offeredPortNames(ports, calloutOnly), names);
}

QTEST_APPLESS_MAIN(PortListTest)
#include "tst_portlist.moc"

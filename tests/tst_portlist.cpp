// SPDX-License-Identifier: GPL-3.0-or-later
#include "portidentity.h"
#include "portlist.h"

#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

// Checks how ports are offered, preselected, described and recognised by name, using made-up
// descriptions, so no serial hardware is needed. The data functions pair each input with its
// result, and the test functions pass that input to the code under test and compare. The
// preselection rows together fix an order of rules: a single given port, then the last read port,
// then the only USB adapter, then the first entry. A new rule has to keep that order or change the
// rows.
class PortListTest : public QObject
{
    Q_OBJECT

private slots:
    void offeredNames_data();
    void offeredNames();
    void likelyPort_data();
    void likelyPortFromHistory_data();
    void likelyPortFromHistory();
    void likelyPort();
    void summary_data();
    void summary();
    void oddTextIsShownSafely_data();
    void oddTextIsShownSafely();
    void serialPortNames_data();
    void serialPortNames();
};

namespace {

// A bare port, with no USB ids, no access problem and no mark as given. The other two helpers
// build on it, so a row states only what matters to it.
PortDescription port(const char *name)
{
    PortDescription described;
    described.name = QString::fromLatin1(name);
    return described;
}

PortDescription given(const char *name)
{
    PortDescription described = port(name);
    described.given = true;
    return described;
}

// hasUsbIds is what makes an entry count as an adapter; the numbers themselves matter only to the
// summaries, where the defaults appear as "0403:6001".
PortDescription usbAdapter(const char *name, quint16 vendor = 0x0403, quint16 product = 0x6001)
{
    PortDescription described = port(name);
    described.hasUsbIds = true;
    described.vendorId = vendor;
    described.productId = product;
    return described;
}

} // namespace

// QtTest keeps table values in a QVariant, which needs the type to be known to the meta-type
// system.
Q_DECLARE_METATYPE(PortDescription)

void PortListTest::offeredNames_data()
{
    QTest::addColumn<bool>("calloutOnly");
    QTest::addColumn<QStringList>("names");
    // With the flag set only names that begin with "cu." remain, so ttyUSB0 is dropped as well as
    // the tty twin of the first port.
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
    // Both rows filter this same list, and the result keeps its order.
    const QList<PortEntry> ports = {
        {QStringLiteral("cu.usbserial-A1"), QStringLiteral("/dev/cu.usbserial-A1")},
        {QStringLiteral("tty.usbserial-A1"), QStringLiteral("/dev/tty.usbserial-A1")},
        {QStringLiteral("cu.Bluetooth"), QStringLiteral("/dev/cu.Bluetooth")},
        {QStringLiteral("ttyUSB0"), QStringLiteral("/dev/ttyUSB0")},
    };
    QCOMPARE(offeredPortNames(ports, calloutOnly), names);
}

void PortListTest::likelyPort_data()
{
    QTest::addColumn<QList<PortDescription>>("offered");
    QTest::addColumn<int>("chosen");
    // An empty list has no first entry to fall back on, so the index is -1 and callers must check
    // for it before using it.
    QTest::newRow("nothing listed") << QList<PortDescription>{} << -1;
    QTest::newRow("one port given: that one, before an adapter")
        << QList<PortDescription>{given("/dev/pts/3"), port("ttyS0"), usbAdapter("ttyUSB0")} << 0;
    // Two given ports leave the choice open, so neither wins and the next rule applies: the only
    // adapter, at index 3.
    QTest::newRow("two given: the only adapter")
        << QList<PortDescription>{given("/dev/pts/3"), given("/dev/pts/4"), port("ttyS0"),
                                  usbAdapter("ttyUSB0")}
        << 3;
    QTest::newRow("the only USB adapter among built-in ports")
        << QList<PortDescription>{port("ttyS0"), port("ttyS1"), usbAdapter("ttyACM0", 0x2341, 0x43)}
        << 2;
    // With two adapters a guess between them could pick the wrong device, so the choice falls back
    // to index 0, although that entry is a built-in port.
    QTest::newRow("two adapters: the first entry")
        << QList<PortDescription>{port("ttyS0"), usbAdapter("ttyUSB0"), usbAdapter("ttyUSB1")} << 0;
    QTest::newRow("no adapter: the first entry")
        << QList<PortDescription>{port("COM1"), port("COM3")} << 0;
    // The choice ignores accessProblem, so the adapter at index 1 is still picked and the user can
    // be shown why it does not open.
    QTest::newRow("an adapter the user may not open still counts")
        << QList<PortDescription>{port("ttyS0"),
                                  [] {
                                      PortDescription adapter = usbAdapter("ttyUSB0");
                                      adapter.accessProblem = QStringLiteral("permission denied");
                                      return adapter;
                                  }()}
        << 1;
}

void PortListTest::likelyPort()
{
    QFETCH(QList<PortDescription>, offered);
    QFETCH(int, chosen);
    // Called without a source of history, so these rows cover the rules that rest on the list
    // alone.
    QCOMPARE(likelyPortIndex(offered), chosen);
}

void PortListTest::likelyPortFromHistory_data()
{
    QTest::addColumn<QList<PortDescription>>("offered");
    QTest::addColumn<QString>("lastRead");
    QTest::addColumn<int>("chosen");
    // Says whether the history should be consulted at all, which is checked apart from the chosen
    // index.
    QTest::addColumn<bool>("asked");
    // The remembered port at index 1 beats the adapter at index 2, which would be chosen without a
    // history.
    QTest::newRow("the last read port, before the only adapter")
        << QList<PortDescription>{port("ttyS0"), port("ttyS1"), usbAdapter("ttyUSB0")}
        << QStringLiteral("ttyS1") << 1 << true;
    // The history holds a path while the entry is named "ttyS1", so the match has to come from its
    // systemLocation.
    QTest::newRow("by its device path")
        << QList<PortDescription>{port("ttyS0"),
                                  [] {
                                      PortDescription described = port("ttyS1");
                                      described.systemLocation = QStringLiteral("/dev/ttyS1");
                                      return described;
                                  }()}
        << QStringLiteral("/dev/ttyS1") << 1 << true;
    // The window keeps the name the port opened under: "pts/3" for "/dev/pts/3", "COM12" for
    // "\\.\COM12".
    const bool windows = QSysInfo::productType() == u"windows";
    // Both entries are given, so neither wins by that rule, and there is no adapter. Without a
    // match by short name the answer would be 0, so 1 proves that "pts/3" was recognised in
    // "/dev/pts/3".
    QTest::newRow("named by path, kept by name")
        << QList<PortDescription>{given(windows ? "\\\\.\\COM11" : "/dev/pts/2"),
                                  given(windows ? "\\\\.\\COM12" : "/dev/pts/3")}
        << QString::fromLatin1(windows ? "COM12" : "pts/3") << 1 << true;
    // Another spelling of the same device: a link such as /dev/serial/by-id/..., or COM12 in
    // lower case.
    static QTemporaryDir links;
    const QString link = links.filePath(QStringLiteral("usb-gimbal-if00"));
    QFile::link(QStringLiteral("/dev/ptmx"), link);
    QTest::newRow("by another of its names")
        << QList<PortDescription>{port("ttyS0"),
                                  [windows] {
                                      PortDescription described = port(windows ? "COM12" : "ptmx");
                                      // Elsewhere than on Windows the entry and the link can be
                                      // matched only by following the link to /dev/ptmx. On
                                      // Windows the name alone has to do, with the prefix and the
                                      // letter case set aside.
                                      if (!windows)
                                          described.systemLocation = QStringLiteral("/dev/ptmx");
                                      return described;
                                  }()}
        << (windows ? QStringLiteral("\\\\.\\com12") : link) << 1 << true;
    // A remembered port that is no longer listed must not block the later rules: nothing matches
    // "ttyUSB7", so the only adapter at index 1 is taken.
    QTest::newRow("not listed: the only adapter")
        << QList<PortDescription>{port("ttyS0"), usbAdapter("ttyUSB0")} << QStringLiteral("ttyUSB7")
        << 1 << true;
    QTest::newRow("no history: the only adapter")
        << QList<PortDescription>{port("ttyS0"), usbAdapter("ttyUSB0")} << QString() << 1 << true;
    // One given port settles the choice, so the history is not read even though it names another
    // entry in the list.
    QTest::newRow("a given port wins, the history is not read")
        << QList<PortDescription>{given("/dev/pts/3"), port("ttyS0")} << QStringLiteral("ttyS0")
        << 0 << false;
    QTest::newRow("one port: the history is not read")
        << QList<PortDescription>{port("ttyS0")} << QStringLiteral("ttyS0") << 0 << false;
}

void PortListTest::likelyPortFromHistory()
{
    QFETCH(QList<PortDescription>, offered);
    QFETCH(QString, lastRead);
    QFETCH(int, chosen);
    QFETCH(bool, asked);
    bool wasAsked = false;
    // The history is passed as a function, so it costs nothing when an earlier rule decides. This
    // one records that it was called, which lets the test tell an unread history from one that was
    // read and ignored.
    QCOMPARE(likelyPortIndex(offered,
                             [&] {
                                 wasAsked = true;
                                 return lastRead;
                             }),
             chosen);
    QCOMPARE(wasAsked, asked);
}

void PortListTest::summary_data()
{
    QTest::addColumn<PortDescription>("described");
    QTest::addColumn<QString>("summary");
    PortDescription ftdi = usbAdapter("ttyUSB0");
    ftdi.description = QStringLiteral("FT232R USB UART");
    ftdi.manufacturer = QStringLiteral("FTDI");
    ftdi.serialNumber = QStringLiteral("A12345");
    QTest::newRow("everything known")
        << ftdi << QStringLiteral("ttyUSB0 \u2014 FT232R USB UART (FTDI, 0403:6001, A12345)");
    // The ids are written as four hexadecimal digits each, so 0x43 becomes "0043". With no
    // description the brackets follow the dash directly, without a gap or a stray comma.
    PortDescription idsOnly = usbAdapter("ttyACM0", 0x2341, 0x43);
    QTest::newRow("only the ids") << idsOnly << QStringLiteral("ttyACM0 \u2014 (2341:0043)");
    QTest::newRow("nothing known") << port("ttyS0") << QStringLiteral("ttyS0");
    PortDescription refused = port("ttyS4");
    refused.description = QStringLiteral("16550A");
    // The summary shortens this to "no permission"; the full reason belongs to the details, where
    // the test expects it after a line break.
    refused.accessProblem = QStringLiteral("permission denied: the device belongs to dialout");
    QTest::newRow("not permitted")
        << refused << QStringLiteral("ttyS4 \u2014 16550A \u2014 no permission");
}

void PortListTest::summary()
{
    QFETCH(PortDescription, described);
    QFETCH(QString, summary);
    QCOMPARE(described.summary(), summary);
    // The details add why it may not be opened, on a line of their own.
    QCOMPARE(described.details(),
             described.mayBeOpened() ? summary : summary + u'\n' + described.accessProblem);
}

void PortListTest::oddTextIsShownSafely_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    // The run "\\r\\n\\t" gives one space, not three, so text from a device stays on one line
    // without gaps.
    QTest::newRow("newlines and tabs become spaces")
        << QStringLiteral("USB\nSerial\r\n\tPort") << QStringLiteral("USB Serial Port");
    // Only the control characters are removed, not the sequence that follows: the escape character
    // goes, and "[31m" stays as harmless plain text.
    QTest::newRow("control characters go")
        << QStringLiteral("Bad\x01\x1b[31mRed\x7f") << QStringLiteral("Bad[31mRed");
    // These invisible characters can make text appear in another order than it is stored. They are
    // taken out without a space in their place, and the letters keep their stored order.
    QTest::newRow("direction marks and overrides go")
        << QStringLiteral("\u202eTRAU BSU\u202c \u200fX\u2067Y\u2069")
        << QStringLiteral("TRAU BSU XY");
    QTest::newRow("right-to-left letters stay")
        << QStringLiteral("\u05de\u05ea\u05d0\u05dd") << QStringLiteral("\u05de\u05ea\u05d0\u05dd");
    // The emoji takes two UTF-16 units, a surrogate pair. The filter must keep a whole pair,
    // though it drops half of one in the next row.
    QTest::newRow("Chinese and emoji stay")
        << QStringLiteral("串口 \U0001F600") << QStringLiteral("串口 \U0001F600");
    QTest::newRow("a lone surrogate goes")
        << QString(QChar(0xD800)) + QStringLiteral("ok") << QStringLiteral("ok");
    // The ellipsis counts towards the limit: 500 letters with a limit of 20 become 19 letters and
    // the ellipsis.
    QTest::newRow("very long text is cut")
        << QString(500, u'x') << QString(19, u'x') + QChar(0x2026);
}

void PortListTest::oddTextIsShownSafely()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    // The limit of 20 applies to every row, so the expected text of a new row has to fit into it
    // or end in an ellipsis.
    QCOMPARE(displaySafe(text, 20), shown);
}

// This main function creates no application object, so the functions tested here must work without
// one.
QTEST_APPLESS_MAIN(PortListTest)
// Names as a history or a profile may carry them; most are absent here and judged by name.
void PortListTest::serialPortNames_data()
{
#ifdef Q_OS_WIN
    constexpr bool OnWindows = true;
#else
    constexpr bool OnWindows = false;
#endif
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("serial");
    // The whole name has to match, so "ttyUSB0" passes but fails with a newline or "/.." after it.
    // Most families need a number at the end: "pts/3" is accepted, "pts/" and "pts/x" are not. COM
    // numbers start at 1 and have no leading zero, which rules out "COM0" and "COM03". A plain
    // "tty63" is a virtual console, and "/tmp/ttyUSB0" lies outside /dev.
    const QList<QPair<const char *, bool>> names = {
        {"ttyUSB0", true},
        {"/dev/ttyUSB7", true},
        {"ttyS0", true},
        {"ttyACM12", true},
        {"ttyAMA0", true},
        {"tty.usbserial-A50285BI", true},
        {"tty", false},
        {"tty0", false},
        {"tty63", false},
        {"ttyUSB0\n", false},
        {"ttyUSB0/..", false},
        {"pts/3", true},
        {"pts/", false},
        {"pts/x", false},
        {"rfcomm0", true},
        {"rfcomm", false},
        {"serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", true},
        {"serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0", true},
        {"serial/by-id/", false},
        {"serial/other/x", false},
        {"COM3", true},
        {"COM12", true},
        {"COM0", false},
        {"COM03", false},
        // Windows names are not case-sensitive.
        {"com3", OnWindows},
        {"null", false},
        {"sda", false},
        {"/tmp/ttyUSB0", false},
        {"", false},
    };
    // Each name is also the title of its row, so a failure shows at once which name was judged
    // wrongly.
    for (const auto &[name, serial] : names)
        QTest::newRow(name) << QString::fromUtf8(name) << serial;
}

void PortListTest::serialPortNames()
{
    QFETCH(QString, name);
    QFETCH(bool, serial);
    QCOMPARE(isSerialPortName(name), serial);
}

#include "tst_portlist.moc"

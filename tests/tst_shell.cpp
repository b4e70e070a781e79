// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow.h"
#include "modaldialogs.h"
#include "parameterhelp.h"
#include "portcombobox.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QOperatingSystemVersion>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QWhatsThis>

#include <algorithm>
#include <cmath>

namespace {

// Searches the status bar's descendants at any depth and gives null when there is no label, so
// titleBackgroundAndStatus checks the pointer before it reads anything from it.
QLabel *statusLabel(MainWindow &window)
{
    return window.statusBar()->findChild<QLabel *>();
}

// Reads the display text stored in the model, which can differ from what the closed box paints or
// the opened list draws. An empty entry is kept as an empty string, so positions still match the
// combo's indices.
QStringList itemTexts(const QComboBox *combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts.append(combo->itemText(i));
    return texts;
}

} // namespace

// Checks the main window from outside, through its child widgets, palette, accessible texts and
// modal question. QTest runs the private slots in the order declared here and calls a test once
// for each row of its _data slot. Each test builds its own MainWindow, so the tests share no
// window state; the application palette is the global that textsStayReadableOnADarkTheme changes
// and puts back.
class ShellTest : public QObject
{
    Q_OBJECT

private slots:
    void titleBackgroundAndStatus();
    void boxesHaveDistinctAccessibleNames();
    void everyBoxExplainsItself();
    void shiftF1ShowsWhatsThis();
    void textsStayReadableOnADarkTheme();
    void portList_data();
    void portList();
    void portsFoundLaterJoinTheList();
    void portListSaysWhatEachPortIs();
    void oddPortDescriptionsStayInTheirPlace();
    void closedListKeepsLongNamesApart();
    void closedBoxShowsTheShortName_data();
    void closedBoxShowsTheShortName();
    void closeQuestion_data();
    void closeQuestion();
    void escapeDoesNothing();
};

void ShellTest::titleBackgroundAndStatus()
{
    MainWindow window(QStringList{});
    QCOMPARE(window.windowTitle(), QStringLiteral("GUI-1.4"));
    QVERIFY(window.autoFillBackground());
    // A palette keeps separate colours for each group, so a background set for one group alone
    // would change when the window loses focus or is disabled. 192 in all three channels is
    // Qt::lightGray, which the dark theme test compares against.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        QCOMPARE(window.palette().color(group, QPalette::Window), QColor(192, 192, 192));

    QLabel *label = statusLabel(window);
    QVERIFY(label);
    // The search behind statusLabel is recursive; this pins the label as a direct child of the
    // status bar.
    QCOMPARE(label->parent(), window.statusBar());
    QCOMPARE(label->text(), QStringLiteral("Not connected !"));
    QCOMPARE(label->styleSheet(), QStringLiteral("color:red"));
    QCOMPARE(label->minimumSize(), QSize(150, 20));
    QCOMPARE(label->frameShape(), QFrame::NoFrame);
    QCOMPARE(label->alignment(), Qt::Alignment(Qt::AlignLeft));
    QCOMPARE(window.statusBar()->styleSheet(), QStringLiteral("QStatusBar::item{border: 0px}"));
    QCOMPARE(window.statusBar()->objectName(), QStringLiteral("statusBar"));
    QVERIFY(!window.isConnected() && !window.isReadPending() && !window.areParametersLoaded());
}

void ShellTest::portList_data()
{
    QTest::addColumn<QStringList>("given");
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("none") << QStringList{} << QStringList{};
    QTest::newRow("several in given order")
        << QStringList{QStringLiteral("ttyUSB1"), QStringLiteral("ttyS0"),
                       QStringLiteral("ttyACM0")}
        << QStringList{QStringLiteral("ttyUSB1"), QStringLiteral("ttyS0"),
                       QStringLiteral("ttyACM0")};
    // QString can hold an embedded NUL, so the names are cut at the first one: "COM3", NUL, "junk"
    // is listed as "COM3". A name that starts with NUL becomes an empty entry instead of being
    // dropped, so "COM4" stays at index 2.
    QTest::newRow("cut at NUL")
        << QStringList{QStringLiteral("COM3") + QChar(u'\0') + QStringLiteral("junk"),
                       QChar(u'\0') + QStringLiteral("hidden"), QStringLiteral("COM4")}
        << QStringList{QStringLiteral("COM3"), QString(), QStringLiteral("COM4")};
}

void ShellTest::portList()
{
    QFETCH(QStringList, given);
    QFETCH(QStringList, listed);
    MainWindow window(given);
    auto *combo = window.findChild<QComboBox *>(QStringLiteral("comboBox"));
    QCOMPARE(itemTexts(combo), listed);
    // A filled list starts on its first entry, while an empty one has no current entry, which
    // QComboBox reports as -1.
    QCOMPARE(combo->currentIndex(), listed.isEmpty() ? -1 : 0);
    // Ports given as plain names carry neither an icon nor user data; itemData without a role
    // reads Qt::UserRole.
    for (int i = 0; i < combo->count(); ++i)
        QVERIFY(combo->itemIcon(i).isNull() && !combo->itemData(i).isValid());
}

void ShellTest::portsFoundLaterJoinTheList()
{
    int enumerations = 0;
    const QStringList system{QStringLiteral("ttyS0"), QStringLiteral("ttyUSB0")};
    // The comma operator counts the call and then returns the list, so enumerations shows whether
    // the window asked for the ports. The second argument is the list offered from the start.
    MainWindow window([&] { return ++enumerations, system; }, {QStringLiteral("/dev/pts/3")});
    auto *combo = window.findChild<QComboBox *>(QStringLiteral("comboBox"));
    // The window is up before the system's ports are known: nothing is enumerated for it.
    QCOMPARE(enumerations, 0);
    QCOMPARE(itemTexts(combo), QStringList{QStringLiteral("/dev/pts/3")});

    combo->setCurrentIndex(0);
    // The result of an enumeration is handed in directly, so the counter must still be 0
    // afterwards. The list grows from one entry to three while "/dev/pts/3" stays both first and
    // current.
    window.offerPorts(QStringList{QStringLiteral("/dev/pts/3")} + system);
    QCOMPARE(itemTexts(combo), QStringList{QStringLiteral("/dev/pts/3")} + system);
    QCOMPARE(combo->currentText(), QStringLiteral("/dev/pts/3"));
    QCOMPARE(enumerations, 0);
}

namespace {

// Builds a port record without any hardware. With usb false the manufacturer, serial number and
// USB ids are left as PortDescription initialises them, which makes the port count as a built-in
// one in the test below.
PortDescription describedPort(const QString &name, const QString &description, bool usb)
{
    PortDescription port;
    port.name = name;
    port.systemLocation = QStringLiteral("/dev/") + name;
    port.description = description;
    if (usb) {
        port.manufacturer = QStringLiteral("FTDI");
        port.serialNumber = QStringLiteral("A12345");
        port.hasUsbIds = true;
        port.vendorId = 0x0403;
        port.productId = 0x6001;
    }
    return port;
}

} // namespace

void ShellTest::portListSaysWhatEachPortIs()
{
    PortDescription builtIn = describedPort(QStringLiteral("ttyS0"), QString(), false);
    builtIn.accessProblem = QStringLiteral("permission denied: the device belongs to the group "
                                           "\"dialout\"");
    const QList<PortDescription> ports{
        builtIn, describedPort(QStringLiteral("ttyUSB0"), QStringLiteral("FT232R USB UART"), true)};
    // The same list serves as the enumeration result and as the initial ports, so the expectations
    // hold whichever of the two the window takes its entries from.
    MainWindow window([&] { return ports; }, ports);
    auto *combo = window.findChild<QComboBox *>(QStringLiteral("comboBox"));

    // The closed list shows the bare name; the only USB adapter is chosen for the user.
    QCOMPARE(itemTexts(combo), (QStringList{QStringLiteral("ttyS0"), QStringLiteral("ttyUSB0")}));
    // ttyS0 comes first in the list, so index 0 would be current if the position decided, as it
    // does for the plain names in portList.
    QCOMPARE(combo->currentText(), QStringLiteral("ttyUSB0"));
    // The expected order is name, dash, description, then manufacturer, vendor and product id, and
    // serial number in brackets. The ids are hexadecimal padded to four digits: 0x0403 appears as
    // 0403.
    const QString ftdi = QStringLiteral("ttyUSB0 \u2014 FT232R USB UART (FTDI, 0403:6001, A12345)");
    QCOMPARE(combo->toolTip(), ftdi);
    QCOMPARE(combo->itemData(1, Qt::ToolTipRole).toString(), ftdi);
    QCOMPARE(combo->itemData(1, Qt::AccessibleTextRole).toString(), ftdi);
    // A port the user may not open says so, and why in its tooltip.
    QCOMPARE(combo->itemData(0, Qt::AccessibleTextRole).toString(),
             QStringLiteral("ttyS0 \u2014 no permission"));
    // The accessible text holds just the short "no permission"; the full reason comes at the end
    // of the tooltip.
    QVERIFY(combo->itemData(0, Qt::ToolTipRole).toString().endsWith(builtIn.accessProblem));

    // The opened list draws each entry with what is known about it.
    QStyleOptionViewItem option;
    // Takes font, palette and state from the popup view, so that the delegate measures the entry
    // with the font the view draws with.
    option.initFrom(combo->view());
    const QModelIndex entry = combo->model()->index(1, 0);
    const int drawn = combo->view()->itemDelegate()->sizeHint(option, entry).width();
    // The display text is just "ttyUSB0", so a delegate that measured it alone would return a
    // width far below that of the full description.
    QVERIFY2(drawn >= combo->view()->fontMetrics().horizontalAdvance(ftdi),
             qPrintable(QString::number(drawn)));
    // The popup has to be at least as wide as its entry, or the description would be cut to the
    // width of the narrow closed box.
    QVERIFY(combo->view()->minimumWidth() >= drawn);

    // The user's own choice stays when the list is read again.
    combo->setCurrentIndex(0);
    // The offered list still holds the single USB adapter, so a repeated automatic choice would
    // show up here as ttyUSB0.
    window.offerPorts(ports);
    QCOMPARE(combo->currentText(), QStringLiteral("ttyS0"));
}

void ShellTest::oddPortDescriptionsStayInTheirPlace()
{
    // A reference window with the same port name but no description. Both windows are shown before
    // sizes are compared, because layouts settle when a window is shown.
    MainWindow plain(QStringList{QStringLiteral("ttyUSB0")});
    plain.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plain));
    // Mixes a right-to-left override, a newline, a right-to-left mark and a tab with 400 wide
    // letters, so one string tests direction, line breaks and length together.
    const QString odd = QStringLiteral("\u202eevil\nline\u200f\t") + QString(400, u'W');
    const QList<PortDescription> ports{describedPort(QStringLiteral("ttyUSB0"), odd, true)};
    MainWindow window([&] { return ports; }, ports);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *combo = window.findChild<QComboBox *>(QStringLiteral("comboBox"));

    QCOMPARE(window.size(), plain.size());
    QCOMPARE(combo->width(), plain.findChild<QComboBox *>(QStringLiteral("comboBox"))->width());
    const QString shown = combo->itemData(0, Qt::AccessibleTextRole).toString();
    // The control category covers the newline and the tab, the format category the two direction
    // characters. A failure prints the code of the character in hexadecimal, since it would be
    // invisible as text.
    for (const QChar character : shown)
        QVERIFY2(character.category() != QChar::Other_Control &&
                     character.category() != QChar::Other_Format,
                 qPrintable(QString::number(character.unicode(), 16)));
    // The newline and the tab each end up as one space, and the direction characters leave nothing
    // behind: there is no gap before "evil" and a single space before the first W.
    QVERIFY(shown.startsWith(QStringLiteral("ttyUSB0 \u2014 evil line WWW")));
    QVERIFY(shown.size() < 200);
    // The opened list is bounded too: a longer text is cut, not drawn off the screen.
    QVERIFY2(combo->view()->minimumWidth() < 700,
             qPrintable(QString::number(combo->view()->minimumWidth())));
}

void ShellTest::closedListKeepsLongNamesApart()
{
    // The two names differ in their last character alone, so a cut at the end would make them look
    // the same.
    const QStringList names{
        QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART-if00-port0"),
        QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART-if00-port1")};
    MainWindow window(names);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Looked up as PortComboBox rather than QComboBox because shownText belongs to that class; the
    // lookup gives null if the box is of another type.
    auto *combo = window.findChild<PortComboBox *>(QStringLiteral("comboBox"));
    QVERIFY(combo);
    QStringList shown;
    for (int index = 0; index < names.size(); ++index) {
        combo->setCurrentIndex(index);
        // The box stays narrow; the name is cut where the two differ least.
        shown.append(combo->shownText(combo->width()));
        QVERIFY2(shown.last().size() < names[index].size(), qPrintable(shown.last()));
        // The last character is the port digit, 0 or 1, and must survive the shortening. The
        // tooltip still gives the name in full.
        QVERIFY(shown.last().endsWith(names[index].right(1)));
        QVERIFY(combo->toolTip().contains(names[index]));
    }
    QVERIFY(shown.first() != shown.last());
}

void ShellTest::closedBoxShowsTheShortName_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("shown");
    // Device paths are names of the system's own; Windows has only its COM names.
    if (QOperatingSystemVersion::currentType() != QOperatingSystemVersion::Windows) {
        // Just the "/dev/" in front goes; the rest of the path stays, so the result is "pts/0" and
        // not "0".
        QTest::newRow("a pseudo-terminal's path")
            << QStringLiteral("/dev/pts/0") << QStringLiteral("pts/0");
        QTest::newRow("an adapter's path")
            << QStringLiteral("/dev/ttyUSB0") << QStringLiteral("ttyUSB0");
        QTest::newRow("a short name") << QStringLiteral("ttyACM1") << QStringLiteral("ttyACM1");
    }
    QTest::newRow("a Windows name") << QStringLiteral("COM3") << QStringLiteral("COM3");
}

// Closed, the box shows the device's short name, as the opened list does, not "/de…s/0".
void ShellTest::closedBoxShowsTheShortName()
{
    QFETCH(QString, given);
    QFETCH(QString, shown);
    MainWindow window(QStringList{given});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *combo = window.findChild<PortComboBox *>(QStringLiteral("comboBox"));
    QVERIFY(combo);
    QStyleOptionComboBox option;
    option.initFrom(combo);
    // Asks the style for the part of the box that holds text, without frame and arrow. At that
    // width the short name must fit uncut, which makes this stricter than measuring with the full
    // width of the box.
    const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                       QStyle::SC_ComboBoxEditField, combo);
    QCOMPARE(combo->shownText(field.width()), shown);
    // The port is still opened by the name given.
    QCOMPARE(combo->currentText(), given);
    QVERIFY(combo->toolTip().contains(given));
}

void ShellTest::closeQuestion_data()
{
    QTest::addColumn<bool>("pressEnter");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("closes");
    QTest::newRow("Exit") << false << QStringLiteral("Exit") << true;
    QTest::newRow("Cancel") << false << QStringLiteral("Cancel") << false;
    // The button name is empty because this row presses a key; closeQuestion reads the name just
    // for the rows that click.
    QTest::newRow("Enter is Cancel") << true << QString() << false;
}

void ShellTest::closeQuestion()
{
    QFETCH(bool, pressEnter);
    QFETCH(QString, button);
    QFETCH(bool, closes);
    MainWindow window(QStringList{QStringLiteral("ttyS0")});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Has to exist before close() is called: the question is modal, so close() does not return
    // until something has answered it.
    ModalDialogAnswerer answerer(pressEnter ? ModalDialogAnswerer::pressKey(Qt::Key_Return)
                                            : ModalDialogAnswerer::clickButton(button));
    // QWidget::close() returns false when the close event is refused, so the answer shows both in
    // the return value and in whether the window is still visible.
    QCOMPARE(window.close(), closes);
    QCOMPARE(window.isVisible(), !closes);
    QCOMPARE(answerer.boxesSeen(), 1);
    const SeenMessageBox &box = answerer.boxes().first();
    QCOMPARE(box.title, QStringLiteral("GUI Closed"));
    QCOMPARE(box.text, QStringLiteral("Please make sure the parameter has been written into the "
                                      "flash, exit the program now?"));
    QCOMPARE(box.icon, QMessageBox::Information);
    QCOMPARE(box.buttonTexts, (QStringList{QStringLiteral("Exit"), QStringLiteral("Cancel")}));
    QCOMPARE(box.defaultButtonText, QStringLiteral("Cancel"));
    // Without a close button in the title bar the question is left through its two buttons;
    // escapeDoesNothing covers the Escape key and a direct close().
    QVERIFY(!box.closeButtonHint);
    QCOMPARE(statusLabel(window)->text(), QStringLiteral("Not connected !"));
}

void ShellTest::escapeDoesNothing()
{
    MainWindow window(QStringList{});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    bool stillShownAfterEscapeAndClose = false;
    // Runs while window.close() waits in the question. It tries both ways of dismissing the box,
    // notes whether the box is still up, and then presses Cancel so that the wait ends.
    ModalDialogAnswerer answerer([&](QMessageBox *box) {
        QTest::keyClick(box, Qt::Key_Escape);
        box->close();
        // Lets anything the key press and close() have queued take effect first, so that a box
        // about to vanish is not counted as still shown.
        QCoreApplication::processEvents();
        stillShownAfterEscapeAndClose = box->isVisible();
        ModalDialogAnswerer::clickButton(QStringLiteral("Cancel"))(box);
    });
    QVERIFY(!window.close());
    QVERIFY(stillShownAfterEscapeAndClose);
    QVERIFY(window.isVisible());
}

void ShellTest::boxesHaveDistinctAccessibleNames()
{
    MainWindow window(QStringList{});
    QStringList names;
    // QAbstractSpinBox is the common base of the whole-number and the decimal boxes, so one search
    // finds both kinds.
    for (QAbstractSpinBox *box : window.findChildren<QAbstractSpinBox *>()) {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(box);
        QVERIFY(accessible);
        const QString name = accessible->text(QAccessible::Name);
        QVERIFY2(!name.isEmpty(), qPrintable(box->objectName()));
        QVERIFY2(accessible->text(QAccessible::Description).startsWith(QStringLiteral("From ")),
                 qPrintable(box->objectName()));
        names.append(name);
    }
    QCOMPARE(names.size(), 15);
    names.removeDuplicates();
    // The count before removing duplicates fixes how many boxes there are; the same count
    // afterwards proves that no two share a name.
    QCOMPARE(names.size(), 15);
    // Joins name and description with a bar so that one comparison checks both. The box name must
    // exist in the window, since the result of the lookup is used unchecked.
    const auto described = [&](const char *box) {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(
            window.findChild<QAbstractSpinBox *>(QLatin1StringView(box)));
        return accessible->text(QAccessible::Name) + u'|' +
               accessible->text(QAccessible::Description);
    };
    // The range, then what the value does in one sentence.
    const auto purpose = [](const char *wireName) {
        return QLatin1Char(' ') + Protocol::parameterPurpose(*Protocol::findParameter(wireName));
    };
    QCOMPARE(described("RollPspinBox"),
             QStringLiteral("Roll P|From 0 to 99.") + purpose("gyroRollKp"));
    QCOMPARE(described("PitchIdoubleSpinBox"),
             QStringLiteral("Pitch I|From 0.00 to 99.99.") + purpose("gyroPitchKi"));
    QCOMPARE(described("RollrcminspinBox"),
             QStringLiteral("Roll RC min|From -100 to 100.") + purpose("minRCRoll"));
    QCOMPARE(described("PitchoffsetspinBox"),
             QStringLiteral("Pitch custom angle|From -80 to 80.") + purpose("angleOffsetPitch"));
    QCOMPARE(described("accspinBox"),
             QStringLiteral("Gyroscope weight|From 0 to 50.") + purpose("accTimeConstant"));
}

void ShellTest::everyBoxExplainsItself()
{
    MainWindow window(QStringList{});
    // Driven by the parameter table: a new entry is checked without touching this test, but its
    // boxName has to match the object name of a spin box in the window.
    for (const Protocol::Parameter &parameter : Protocol::parameterTable()) {
        const auto *box =
            window.findChild<QAbstractSpinBox *>(QLatin1StringView(parameter.boxName));
        const QString help = box->toolTip();
        QCOMPARE(box->whatsThis(), help);
        QVERIFY2(help.startsWith(Protocol::parameterPurpose(parameter)), parameter.wireName);
        // The wire name and the scale, and the range as the box shows it.
        QVERIFY2(help.contains(QLatin1StringView(parameter.wireName)), parameter.wireName);
        // A scale of 1 changes nothing between box and wire, so the help need not mention it.
        if (parameter.scale != 1)
            QVERIFY2(help.contains(QStringLiteral("\u00d7 %1").arg(parameter.scale)),
                     parameter.wireName);
        // The limits are formatted with the box's own number of decimals, as the user sees them:
        // with two decimals a minimum of 0 must read "0.00", not "0".
        const int decimals = parameter.boxDecimals();
        QVERIFY2(help.contains(QString::number(parameter.boxMinimum, 'f', decimals) +
                               QStringLiteral(" to ") +
                               QString::number(parameter.boxMaximum, 'f', decimals)),
                 qPrintable(help));
        // Every value gets a tuning hint: each is a gain, a power, an RC end, an angle or the
        // gyroscope weight.
        QVERIFY2(help.contains(QStringLiteral("\nTuning: ")), parameter.wireName);
    }
}

namespace {

// Relative luminance, from 0 for black to 1 for white. Each channel is first made linear, then
// weighted by how bright the eye sees it. The weights add up to 1, so a grey has the luminance of
// its single channel value: 192 gives about 0.53.
double luminance(const QColor &color)
{
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
           0.0722 * channel(color.blueF());
}

// Contrast ratio from 1 for equal colours to 21 for black on white, whichever colour is passed
// first. The 0.05 keeps the divisor above zero for black. Black on the window's grey gives about
// 0.577 / 0.05 = 11.5.
double contrast(const QColor &a, const QColor &b)
{
    const double lighter = std::max(luminance(a), luminance(b));
    const double darker = std::min(luminance(a), luminance(b));
    return (lighter + 0.05) / (darker + 0.05);
}

} // namespace

void ShellTest::shiftF1ShowsWhatsThis()
{
    MainWindow window(QStringList{});
    window.show();
    // Being exposed is not enough here: a widget gets keyboard focus just in an active window, and
    // the help key goes to the focused box.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto *box = window.findChild<QAbstractSpinBox *>(QStringLiteral("PitchPOWERspinBox"));
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());
    QTest::keyClick(box, Qt::Key_F1, Qt::ShiftModifier);
    const auto shownHelp = [] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            // The popup's class is internal to Qt and has no public header, so it is recognised by
            // its class name.
            if (widget->isVisible() && widget->inherits("QWhatsThat"))
                return widget;
        }
        // The cast gives both return statements the same type, which the lambda's deduced return
        // type requires.
        return static_cast<QWidget *>(nullptr);
    };
    QTRY_VERIFY(shownHelp());
    // The popup is a top-level window of its own, so it is closed here rather than left over for
    // the next test.
    QWhatsThis::hideText();
}

void ShellTest::textsStayReadableOnADarkTheme()
{
    // The palette belongs to the whole application, so it is kept here and set again at the end
    // for the tests that run after this one.
    const QPalette original = QApplication::palette();
    QPalette dark;
    for (const QPalette::ColorGroup group :
         {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        dark.setColor(group, QPalette::Window, QColor(0x24, 0x24, 0x24));
        dark.setColor(group, QPalette::WindowText, QColor(0xDE, 0xDD, 0xDA));
        dark.setColor(group, QPalette::Base, QColor(0x1E, 0x1E, 0x1E));
        dark.setColor(group, QPalette::Text, QColor(0xFF, 0xFF, 0xFF));
        dark.setColor(group, QPalette::Button, QColor(0x30, 0x30, 0x30));
        dark.setColor(group, QPalette::ButtonText, QColor(0xEE, 0xEE, 0xEC));
    }
    // Set before the window is built, so that the constructor meets the dark theme as it would at
    // program start. The inner block destroys the window before the old palette returns.
    QApplication::setPalette(dark);
    {
        MainWindow window(QStringList{});
        // A label's palette is the result of combining its parents' colours with the theme's, so
        // it shows what is really used for drawing rather than what the window asked for.
        const QPalette used = window.findChild<QLabel *>(QStringLiteral("Plabel"))->palette();
        QCOMPARE(used.color(QPalette::Window), QColor(Qt::lightGray));
        // Each pair is a text colour and the background it is drawn on. Fixing the background
        // alone is not enough: the theme's WindowText on the window's light grey would reach a
        // contrast of only about 1.3.
        const QList<QPair<QPalette::ColorRole, QPalette::ColorRole>> pairs = {
            {QPalette::WindowText, QPalette::Window},
            {QPalette::ButtonText, QPalette::Button},
            {QPalette::Text, QPalette::Base}};
        for (const QPalette::ColorGroup group :
             {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            for (const auto &[text, background] : pairs) {
                const double ratio =
                    contrast(used.color(group, text), used.color(group, background));
                // 4.5 to 1 is the usual accessibility minimum for normal text. Disabled text is
                // held to it as well, although it is commonly drawn fainter.
                QVERIFY2(
                    ratio >= 4.5,
                    qPrintable(
                        QStringLiteral("group %1 role %2: %3:1").arg(group).arg(text).arg(ratio)));
            }
        }
        // The window's own grey still shows behind the labels.
        QCOMPARE(window.palette().color(QPalette::Disabled, QPalette::Window),
                 QColor(Qt::lightGray));
    }
    QApplication::setPalette(original);
}

// Creates a QApplication before the tests run, which widgets need; the guiless variant would
// provide just a QCoreApplication.
QTEST_MAIN(ShellTest)
#include "tst_shell.moc"

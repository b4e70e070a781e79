// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow.h"
#include "parametertable.h"
#include "ui_mainwindow.h"

#include <QApplication>
#include <QLayout>
#include <QTest>

namespace {

// Checks the built main window against a written record of its form: widget tree, geometry,
// layouts, ranges, texts, slot connections, focus order and starting state. For every test and
// data row, init builds a fresh MainWindow and cleanup deletes it, so a test may type into it,
// resize it or take its connections apart. The _data methods hold the expected values by object
// name, and the test of the same name looks the object up and compares. Messages printed while the
// window is built collect in this list, which init empties first and the slot test reads.
QStringList capturedWarnings;

// A Qt message handler is a plain function without a context pointer, so it has to store into a
// variable outside any object. Everything but debug output is kept, information messages included.
void captureWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg)
        capturedWarnings.append(message);
}

// How many times `signal` of `sender` reaches `slot` of `receiver`, found by taking the
// connections apart one at a time (the window is not used afterwards).
int connectionCount(QObject *sender, const QMetaMethod &signal, QObject *receiver,
                    const QMetaMethod &slot)
{
    int count = 0;
    while (QObject::disconnect(sender, signal, receiver, slot))
        ++count;
    return count;
}

// Notes the name of the focused widget before each Tab, so the result starts with first itself. If
// the focus gets lost, the list ends early and no longer matches an expected list of count names.
QStringList focusablePassOrder(QWidget *first, int count)
{
    QStringList names;
    QWidget *current = first;
    for (int i = 0; i < count; ++i) {
        names.append(current->objectName());
        QTest::keyClick(current, Qt::Key_Tab);
        // Asks the application where the focus went instead of following the form's tab chain, so
        // widgets that refuse the focus are passed over as they are for a user.
        current = QApplication::focusWidget();
        if (!current)
            break;
    }
    return names;
}

} // namespace

// The slots run in the order declared here, apart from initTestCase, init and cleanup, which QTest
// calls by name: the first once at the start, the other two around each test and each data row.
class FormTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void parameterTableMatchesTheBoxes();
    void widgetTree_data();
    void widgetTree();
    void geometry_data();
    void geometry();
    void layouts_data();
    void layouts();
    void spacers_data();
    void spacers();
    void spinBoxRanges_data();
    void spinBoxRanges();
    void typedValueIsLimited_data();
    void typedValueIsLimited();
    void keyboardTrackingReportsEveryDigit();
    void texts_data();
    void texts();
    void placeholderPortsAfterBuildAlone();
    void fixedSize();
    void everySlotConnectedOnceWithoutWarnings();
    void focusOrder();
    void startsNeutral();

private:
    // Owned by the test and valid only between init and cleanup.
    MainWindow *window = nullptr;
};

void FormTest::initTestCase()
{
    // The geometry below is the form as built, which the window keeps only where its texts fit;
    // with Qt's own style this narrow font (Arial's metrics) is one that does. Other fonts and
    // styles: tst_fontfit.
    QApplication::setStyle(QStringLiteral("fusion"));
    const QFont narrow(QStringLiteral("Liberation Sans"), 8);
    // QFontInfo tells which font was really matched. When the family is missing, another one is
    // substituted and the names differ. A skip at this point skips all the tests of the class, not
    // just one.
    if (QFontInfo(narrow).family() != narrow.family())
        QSKIP("Liberation Sans is not installed (fonts-liberation2)");
    QApplication::setFont(narrow);
}

void FormTest::init()
{
    capturedWarnings.clear();
    // Installed only while the window is being built, so what later steps print goes to the
    // previous handler and stays out of the list.
    const QtMessageHandler previous = qInstallMessageHandler(captureWarnings);
    window = new MainWindow(QStringList{QStringLiteral("ttyS0")});
    // Has to follow the constructor directly, or messages from the test itself would be captured
    // instead of logged.
    qInstallMessageHandler(previous);
}

void FormTest::cleanup()
{
    delete window;
    // Keeps the pointer from dangling until the next init.
    window = nullptr;
}

void FormTest::widgetTree_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("parentName");
    // The object name doubles as the row's tag, so a failure names the widget at once.
    const auto row = [](const char *name, const char *className, const char *parent) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(className)
                            << QString::fromLatin1(parent);
    };
    row("centralWidget", "QWidget", "MainWindow");
    row("statusBar", "QStatusBar", "MainWindow");
    for (const char *group : {"PIDgroupBox", "RCgroupBox", "groupBox", "advancedgroupBox"})
        row(group, "QGroupBox", "centralWidget");
    // The container names are used as the form has them. Their numbers skip 7, and the first has
    // none.
    for (const char *container :
         {"layoutWidget", "layoutWidget1", "layoutWidget2", "layoutWidget3", "layoutWidget4"})
        row(container, "QWidget", "PIDgroupBox");
    row("layoutWidget5", "QWidget", "RCgroupBox");
    row("layoutWidget6", "QWidget", "groupBox");
    row("layoutWidget8", "QWidget", "advancedgroupBox");
    row("ROLLlabel", "QLabel", "layoutWidget");
    row("PITCHlabel", "QLabel", "layoutWidget");
    row("Plabel", "QLabel", "layoutWidget1");
    row("RollPspinBox", "QSpinBox", "layoutWidget1");
    row("PitchPspinBox", "QSpinBox", "layoutWidget1");
    row("Ilabel", "QLabel", "layoutWidget2");
    row("RollIdoubleSpinBox", "QDoubleSpinBox", "layoutWidget2");
    row("PitchIdoubleSpinBox", "QDoubleSpinBox", "layoutWidget2");
    row("Dlabel", "QLabel", "layoutWidget3");
    row("RollDspinBox", "QSpinBox", "layoutWidget3");
    row("PitchDspinBox", "QSpinBox", "layoutWidget3");
    row("POWERlabel", "QLabel", "layoutWidget4");
    row("RollPOWERspinBox", "QSpinBox", "layoutWidget4");
    row("PitchPOWERspinBox", "QSpinBox", "layoutWidget4");
    for (const char *name : {"RCRolllabel", "RCPitchlabel", "RCMINlabel", "RCMAXlabel"})
        row(name, "QLabel", "layoutWidget5");
    for (const char *name :
         {"RollrcminspinBox", "PitchrcminspinBox", "RollrcmaxspinBox", "PitchrcmaxspinBox"})
        row(name, "QSpinBox", "layoutWidget5");
    // The class name is that of the most derived class with its own meta-object, so a plain
    // QComboBox in this place would fail the row.
    row("comboBox", "PortComboBox", "layoutWidget6");
    for (const char *name : {"OpenpushButton", "ClosepushButton", "CompensatepushButton",
                             "ReadpushButton", "WritepushButton"})
        row(name, "QPushButton", "layoutWidget6");
    for (const char *name : {"RollOffsetlabel", "PitchOffsetlabel", "acclabel"})
        row(name, "QLabel", "layoutWidget8");
    for (const char *name : {"RolloffsetspinBox", "PitchoffsetspinBox", "accspinBox"})
        row(name, "QSpinBox", "layoutWidget8");
}

void FormTest::widgetTree()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QString, parentName);
    QCOMPARE(window->objectName(), QStringLiteral("MainWindow"));
    const QList<QWidget *> matches = window->findChildren<QWidget *>(name);
    // The search goes through the whole tree, so this catches a missing widget and also a name
    // used twice.
    QCOMPARE(matches.size(), 1);
    QCOMPARE(QString::fromLatin1(matches.first()->metaObject()->className()), className);
    // The parent is the containing widget, not the layout: RCRolllabel sits in verticalLayout_6,
    // yet its parent is layoutWidget5.
    QCOMPARE(matches.first()->parent()->objectName(), parentName);
}

void FormTest::geometry_data()
{
    // Each rectangle is relative to the parent widget, so the four groups count from the central
    // widget and the containers from their group. The groups leave narrow gaps: PIDgroupBox ends
    // at 10 + 311 = 321 and advancedgroupBox starts at 322.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("rect");
    QTest::newRow("PID") << QStringLiteral("PIDgroupBox") << QRect(10, 0, 311, 98);
    QTest::newRow("RC") << QStringLiteral("RCgroupBox") << QRect(10, 100, 241, 91);
    QTest::newRow("General") << QStringLiteral("groupBox") << QRect(255, 100, 247, 93);
    QTest::newRow("Advanced") << QStringLiteral("advancedgroupBox") << QRect(322, 0, 181, 98);
    QTest::newRow("rows") << QStringLiteral("layoutWidget") << QRect(10, 22, 32, 58);
    QTest::newRow("P") << QStringLiteral("layoutWidget1") << QRect(60, 20, 44, 66);
    QTest::newRow("I") << QStringLiteral("layoutWidget2") << QRect(130, 20, 56, 66);
    QTest::newRow("D") << QStringLiteral("layoutWidget3") << QRect(200, 20, 44, 66);
    QTest::newRow("Power") << QStringLiteral("layoutWidget4") << QRect(260, 20, 44, 66);
    QTest::newRow("RC grid") << QStringLiteral("layoutWidget5") << QRect(11, 11, 211, 78);
    QTest::newRow("buttons") << QStringLiteral("layoutWidget6") << QRect(10, 10, 231, 71);
    QTest::newRow("advanced grid") << QStringLiteral("layoutWidget8") << QRect(10, 20, 162, 76);
}

void FormTest::geometry()
{
    QFETCH(QString, name);
    QFETCH(QRect, rect);
    // Read without showing the window, so the positions must already be in place when the
    // constructor returns.
    QCOMPARE(window->findChild<QWidget *>(name)->geometry(), rect);
}

void FormTest::layouts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    // For a layout set on a widget, the owner is that widget; for a nested one it is the enclosing
    // layout. The items are listed in layout order, and a nested layout appears there by its own
    // name.
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QStringList>("items");
    const auto row = [](const char *name, const char *className, const char *owner,
                        const QStringList &items) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(className)
                            << QString::fromLatin1(owner) << items;
    };
    const auto list = [](std::initializer_list<const char *> names) {
        QStringList out;
        for (const char *n : names)
            out.append(QString::fromLatin1(n));
        return out;
    };
    // A spacer is no QObject and has no object name, so the word spacer stands for whichever one
    // is at that place. Its size and policies are checked in spacers.
    row("verticalLayout_5", "QVBoxLayout", "layoutWidget",
        list({"spacer", "ROLLlabel", "PITCHlabel"}));
    row("verticalLayout_4", "QVBoxLayout", "layoutWidget1",
        list({"Plabel", "RollPspinBox", "PitchPspinBox"}));
    row("verticalLayout_3", "QVBoxLayout", "layoutWidget2",
        list({"Ilabel", "RollIdoubleSpinBox", "PitchIdoubleSpinBox"}));
    row("verticalLayout_2", "QVBoxLayout", "layoutWidget3",
        list({"Dlabel", "RollDspinBox", "PitchDspinBox"}));
    row("verticalLayout", "QVBoxLayout", "layoutWidget4",
        list({"POWERlabel", "RollPOWERspinBox", "PitchPOWERspinBox"}));
    row("horizontalLayout", "QHBoxLayout", "layoutWidget5",
        list({"verticalLayout_6", "spacer", "verticalLayout_7", "spacer", "verticalLayout_8"}));
    row("verticalLayout_6", "QVBoxLayout", "horizontalLayout",
        list({"spacer", "RCRolllabel", "RCPitchlabel"}));
    row("verticalLayout_7", "QVBoxLayout", "horizontalLayout",
        list({"RCMINlabel", "RollrcminspinBox", "PitchrcminspinBox"}));
    row("verticalLayout_8", "QVBoxLayout", "horizontalLayout",
        list({"RCMAXlabel", "RollrcmaxspinBox", "PitchrcmaxspinBox"}));
    row("verticalLayout_10", "QVBoxLayout", "layoutWidget6",
        list({"spacer", "horizontalLayout_3", "horizontalLayout_4"}));
    row("horizontalLayout_3", "QHBoxLayout", "verticalLayout_10",
        list({"comboBox", "OpenpushButton", "ClosepushButton"}));
    row("horizontalLayout_4", "QHBoxLayout", "verticalLayout_10",
        list({"CompensatepushButton", "ReadpushButton", "WritepushButton"}));
    row("horizontalLayout_2", "QHBoxLayout", "layoutWidget8",
        list({"verticalLayout_9", "verticalLayout_11"}));
    row("verticalLayout_9", "QVBoxLayout", "horizontalLayout_2",
        list({"RollOffsetlabel", "PitchOffsetlabel", "acclabel"}));
    row("verticalLayout_11", "QVBoxLayout", "horizontalLayout_2",
        list({"RolloffsetspinBox", "PitchoffsetspinBox", "accspinBox"}));
}

void FormTest::layouts()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QString, owner);
    QFETCH(QStringList, items);
    auto *layout = window->findChild<QLayout *>(name);
    QVERIFY(layout);
    QCOMPARE(QString::fromLatin1(layout->metaObject()->className()), className);
    QCOMPARE(layout->spacing(), 6);
    QCOMPARE(layout->contentsMargins(), QMargins(0, 0, 0, 0));
    // parentWidget also finds a widget for a nested layout, so it must be asked whether this
    // layout is its own. For verticalLayout_6 it gives layoutWidget5, whose layout is
    // horizontalLayout; the two differ, and the owner is taken from parent, which is
    // horizontalLayout.
    const bool installed = layout->parentWidget() && layout->parentWidget()->layout() == layout;
    QCOMPARE(installed ? layout->parentWidget()->objectName() : layout->parent()->objectName(),
             owner);
    QStringList found;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        // An item is exactly one of the three kinds, and the calls for the other kinds return
        // null, so the last branch can rely on a layout.
        if (item->spacerItem())
            found.append(QStringLiteral("spacer"));
        else if (item->widget())
            found.append(item->widget()->objectName());
        else
            found.append(item->layout()->objectName());
    }
    QCOMPARE(found, items);
}

void FormTest::spacers_data()
{
    QTest::addColumn<QString>("layout");
    // The place of the spacer among the layout's items, counted from 0. It has to agree with the
    // item lists in layouts_data: horizontalLayout has its spacers at 1 and 3.
    QTest::addColumn<int>("index");
    QTest::addColumn<QSize>("hint");
    QTest::addColumn<int>("horizontal");
    QTest::addColumn<int>("vertical");
    // The policies travel as plain int, which needs no registration as a test data type.
    const int expanding = QSizePolicy::Expanding;
    const int minimum = QSizePolicy::Minimum;
    // The spacer names serve only as row tags. This one expands sideways although it stands in a
    // vertical layout, where its 20 pixels of height hold the space above the two labels.
    QTest::newRow("horizontalSpacer")
        << QStringLiteral("verticalLayout_5") << 0 << QSize(40, 20) << expanding << minimum;
    QTest::newRow("horizontalSpacer_2")
        << QStringLiteral("verticalLayout_6") << 0 << QSize(40, 20) << expanding << minimum;
    QTest::newRow("horizontalSpacer_3")
        << QStringLiteral("horizontalLayout") << 1 << QSize(24, 20) << expanding << minimum;
    QTest::newRow("horizontalSpacer_4")
        << QStringLiteral("horizontalLayout") << 3 << QSize(13, 76) << expanding << minimum;
    QTest::newRow("verticalSpacer")
        << QStringLiteral("verticalLayout_10") << 0 << QSize(17, 13) << minimum << expanding;
}

void FormTest::spacers()
{
    QFETCH(QString, layout);
    QFETCH(int, index);
    QFETCH(QSize, hint);
    QFETCH(int, horizontal);
    QFETCH(int, vertical);
    // spacerItem gives null when the item at this index is a widget or a layout, which the next
    // check reports.
    QSpacerItem *spacer = window->findChild<QLayout *>(layout)->itemAt(index)->spacerItem();
    QVERIFY(spacer);
    QCOMPARE(spacer->sizeHint(), hint);
    QCOMPARE(int(spacer->sizePolicy().horizontalPolicy()), horizontal);
    QCOMPARE(int(spacer->sizePolicy().verticalPolicy()), vertical);
}

void FormTest::spinBoxRanges_data()
{
    QTest::addColumn<QString>("name");
    // Limits and steps are double for both kinds of box, so one table serves them all. The integer
    // rows hold whole numbers, which the test turns back to int without loss.
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<double>("step");
    QTest::addColumn<int>("decimals");
    // Boxes with the same limits share one call but still get a row each, so a failure points to a
    // single box.
    const auto rows = [](std::initializer_list<const char *> names, double min, double max,
                         double step, int decimals) {
        for (const char *name : names)
            QTest::newRow(name) << QString::fromLatin1(name) << min << max << step << decimals;
    };
    rows({"RollPspinBox", "PitchPspinBox", "RollDspinBox", "PitchDspinBox"}, 0, 99, 1, 0);
    rows({"RollIdoubleSpinBox", "PitchIdoubleSpinBox"}, 0, 99.99, 0.01, 2);
    rows({"RollPOWERspinBox", "PitchPOWERspinBox"}, 0, 255, 1, 0);
    rows({"RollrcminspinBox", "PitchrcminspinBox", "RollrcmaxspinBox", "PitchrcmaxspinBox"}, -100,
         100, 1, 0);
    rows({"RolloffsetspinBox", "PitchoffsetspinBox"}, -80, 80, 1, 0);
    rows({"accspinBox"}, 0, 50, 1, 0);
}

void FormTest::spinBoxRanges()
{
    QFETCH(QString, name);
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(double, step);
    QFETCH(int, decimals);
    auto *box = window->findChild<QAbstractSpinBox *>(name);
    // The base class has no minimum, maximum or value, so the box has to be cast to its real type.
    // Whatever is not a QDoubleSpinBox is taken to be a QSpinBox.
    if (auto *decimal = qobject_cast<QDoubleSpinBox *>(box)) {
        QCOMPARE(decimal->minimum(), minimum);
        QCOMPARE(decimal->maximum(), maximum);
        QCOMPARE(decimal->singleStep(), step);
        QCOMPARE(decimal->decimals(), decimals);
        QCOMPARE(decimal->value(), 0.0);
    } else {
        auto *integer = qobject_cast<QSpinBox *>(box);
        QCOMPARE(integer->minimum(), int(minimum));
        QCOMPARE(integer->maximum(), int(maximum));
        QCOMPARE(integer->singleStep(), int(step));
        // Zero is not the lower limit everywhere: boxes that go from -100 or -80 also have to
        // start at 0.
        QCOMPARE(integer->value(), 0);
    }
    // With tracking on, valueChanged comes with each digit typed, which
    // keyboardTrackingReportsEveryDigit relies on.
    QVERIFY(box->keyboardTracking());
    QVERIFY(!box->wrapping());
    QVERIFY(!box->isReadOnly());
    QCOMPARE(box->buttonSymbols(), QAbstractSpinBox::UpDownArrows);
}

void FormTest::typedValueIsLimited_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("power takes 255")
        << QStringLiteral("RollPOWERspinBox") << QStringLiteral("255") << QStringLiteral("255");
    // The limit works key by key: 2 and 25 are accepted, 256 would pass 255, so the 6 is refused
    // and 25 stays. The value is not pulled to the maximum.
    QTest::newRow("power refuses 256")
        << QStringLiteral("PitchPOWERspinBox") << QStringLiteral("256") << QStringLiteral("25");
    QTest::newRow("acc refuses 51")
        << QStringLiteral("accspinBox") << QStringLiteral("51") << QStringLiteral("5");
    QTest::newRow("P refuses 100")
        << QStringLiteral("RollPspinBox") << QStringLiteral("100") << QStringLiteral("10");
    // The sign counts as a valid beginning, since the range goes below zero. In the next row -10
    // is accepted and the last 1 refused, as -101 is out of range.
    QTest::newRow("rc takes -100")
        << QStringLiteral("RollrcminspinBox") << QStringLiteral("-100") << QStringLiteral("-100");
    QTest::newRow("rc refuses -101")
        << QStringLiteral("PitchrcmaxspinBox") << QStringLiteral("-101") << QStringLiteral("-10");
    QTest::newRow("angle refuses 81")
        << QStringLiteral("RolloffsetspinBox") << QStringLiteral("81") << QStringLiteral("8");
    QTest::newRow("angle takes -80")
        << QStringLiteral("PitchoffsetspinBox") << QStringLiteral("-80") << QStringLiteral("-80");
    // Here the number of decimals is the limit, not the range: the third one is refused, and
    // nothing gets rounded.
    QTest::newRow("I two decimals") << QStringLiteral("RollIdoubleSpinBox")
                                    << QStringLiteral("1.234") << QStringLiteral("1.23");
}

void FormTest::typedValueIsLimited()
{
    QFETCH(QString, name);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    auto *box = window->findChild<QAbstractSpinBox *>(name);
    // The first key then replaces the 0 in the box. Without the selection, the digits would be
    // added to the existing text.
    box->selectAll();
    QTest::keyClicks(box, typed);
    QCOMPARE(box->text(), shown);
}

void FormTest::keyboardTrackingReportsEveryDigit()
{
    auto *box = window->findChild<QSpinBox *>(QStringLiteral("RollPOWERspinBox"));
    QList<int> reported;
    // The list is local and captured by reference, so nothing may change this box after the test
    // returns. It needs no disconnecting, because cleanup deletes the box.
    connect(box, &QSpinBox::valueChanged, this, [&](int value) { reported.append(value); });
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("120"));
    // Each digit gives a value of its own, so whoever listens to the box sees 1 and 12 on the way
    // to 120.
    QCOMPARE(reported, (QList<int>{1, 12, 120}));
}

void FormTest::texts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    const auto row = [](const char *name, const char *text) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(text);
    };
    row("PIDgroupBox", "PID Settings");
    row("ROLLlabel", "Roll");
    row("PITCHlabel", "Pitch");
    row("Plabel", "  P");
    row("Ilabel", "   I");
    row("Dlabel", "  D");
    row("POWERlabel", "Power");
    row("RCgroupBox", "RC Settings");
    row("RCRolllabel", "Roll");
    row("RCPitchlabel", "Pitch");
    row("RCMINlabel", "Min");
    row("RCMAXlabel", "Max");
    row("groupBox", "General");
    row("OpenpushButton", "Connect");
    row("ClosepushButton", "Disconnect");
    row("CompensatepushButton", "Calibrate");
    row("ReadpushButton", "Read");
    row("WritepushButton", "Write");
    row("advancedgroupBox", "Advanced");
    row("RollOffsetlabel", "Roll Custom Angle");
    row("PitchOffsetlabel", "Pitch Custom Angle");
    row("acclabel", "Gyroscope weights");
}

void FormTest::texts()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QObject *object = window->findChild<QObject *>(name);
    // A group box keeps its caption in title, the labels and buttons in text. Reading by property
    // name spares a cast for each class.
    const char *property = qobject_cast<QGroupBox *>(object) ? "title" : "text";
    QCOMPARE(object->property(property).toString(), text);
}

void FormTest::placeholderPortsAfterBuildAlone()
{
    // Only the generated form is built here, without the MainWindow constructor, so the port list
    // is still the one in the form: COM1 to COM4. The member window plays no part.
    QMainWindow bare;
    Ui_MainWindow form;
    form.setupUi(&bare);
    QCOMPARE(bare.windowTitle(), QStringLiteral("MainWindow"));
    QCOMPARE(form.comboBox->count(), 4);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(form.comboBox->itemText(i), QStringLiteral("COM%1").arg(i + 1));
    QCOMPARE(form.comboBox->currentIndex(), 0);
}

void FormTest::fixedSize()
{
    QCOMPARE(window->size(), QSize(507, 219));
    QCOMPARE(window->minimumSize(), QSize(507, 219));
    QCOMPARE(window->maximumSize(), QSize(507, 219));
    // Minimum and maximum are the same size, so Qt limits the request for 800 x 600 back to 507 x
    // 219.
    window->resize(800, 600);
    QCOMPARE(window->size(), QSize(507, 219));
}

void FormTest::everySlotConnectedOnceWithoutWarnings()
{
    // init filled this list while building the window. It is checked first, and the messages
    // themselves become the failure text.
    QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join(u'\n')));
    int slotCount = 0;
    const QMetaObject *meta = window->metaObject();
    // methodOffset is where the window's own methods begin, so inherited ones from QMainWindow and
    // above are left out.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod slot = meta->method(i);
        const QString name = QString::fromLatin1(slot.name());
        if (!name.startsWith(QStringLiteral("on_")))
            continue;
        ++slotCount;
        // The name splits into on, the object and the signal. This works only while neither the
        // object name nor the signal name contains an underscore.
        const QStringList pieces = name.split(u'_');
        QObject *widget = window->findChild<QObject *>(pieces.at(1));
        QVERIFY2(widget, qPrintable(name));
        // The signature is put together from the slot's own parameter types: a slot ending in
        // _clicked without parameters gives clicked(). indexOfSignal needs the normalized form, so
        // there is no blank after the commas.
        const QByteArray signature =
            pieces.at(2).toLatin1() + '(' + slot.parameterTypes().join(',') + ')';
        const int signalIndex = widget->metaObject()->indexOfSignal(signature.constData());
        QVERIFY2(signalIndex >= 0, signature.constData());
        QCOMPARE(connectionCount(widget, widget->metaObject()->method(signalIndex), window, slot),
                 1);
    }
    // Keeps the loop from passing on too few slots, for example after a renaming that drops the
    // on_ prefix. Adding or removing such a slot means changing this number.
    QCOMPARE(slotCount, 20);
}

void FormTest::focusOrder()
{
    window->show();
    window->activateWindow();
    // Keyboard focus belongs to the active window, so without activation there would be no focus
    // widget to start from.
    QVERIFY(QTest::qWaitForWindowActive(window));
    // The focus may arrive a little after the activation, so this keeps trying for a while instead
    // of comparing once.
    QTRY_COMPARE(QApplication::focusWidget(),
                 window->findChild<QWidget *>(QStringLiteral("RollPspinBox")));
    // The order goes down each column, Roll before Pitch, and reaches the Advanced group last
    // although it stands at the top. The first box is repeated at the end to show that Tab wraps
    // round: 21 widgets, 22 names.
    const QStringList expected = {
        QStringLiteral("RollPspinBox"),       QStringLiteral("PitchPspinBox"),
        QStringLiteral("RollIdoubleSpinBox"), QStringLiteral("PitchIdoubleSpinBox"),
        QStringLiteral("RollDspinBox"),       QStringLiteral("PitchDspinBox"),
        QStringLiteral("RollPOWERspinBox"),   QStringLiteral("PitchPOWERspinBox"),
        QStringLiteral("RollrcminspinBox"),   QStringLiteral("PitchrcminspinBox"),
        QStringLiteral("RollrcmaxspinBox"),   QStringLiteral("PitchrcmaxspinBox"),
        QStringLiteral("comboBox"),           QStringLiteral("OpenpushButton"),
        QStringLiteral("ClosepushButton"),    QStringLiteral("CompensatepushButton"),
        QStringLiteral("ReadpushButton"),     QStringLiteral("WritepushButton"),
        QStringLiteral("RolloffsetspinBox"),  QStringLiteral("PitchoffsetspinBox"),
        QStringLiteral("accspinBox"),         QStringLiteral("RollPspinBox")};
    QCOMPARE(focusablePassOrder(QApplication::focusWidget(), int(expected.size())), expected);
}

void FormTest::startsNeutral()
{
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // The text is compared rather than the value, so the two decimals of the decimal boxes are
    // checked too.
    for (QAbstractSpinBox *box : window->findChildren<QAbstractSpinBox *>())
        QCOMPARE(box->text(), qobject_cast<QDoubleSpinBox *>(box) ? QStringLiteral("0.00")
                                                                  : QStringLiteral("0"));
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        QVERIFY(widget->isEnabled());
        // A style sheet is accepted only on the status bar and on widgets without an object name.
        // Any named widget of the form has to follow the desktop's style.
        QVERIFY(widget->styleSheet().isEmpty() || widget == window->statusBar() ||
                widget->objectName().isEmpty());
    }
    // None of the buttons may answer Enter as a default button or stay pressed down.
    for (QPushButton *button : window->findChildren<QPushButton *>())
        QVERIFY(!button->isDefault() && !button->autoDefault() && !button->isCheckable());
}

// Goes through the table and looks up each box by the name stored there, so a renamed box is
// reported by name. A box without a table entry is not looked at.
void FormTest::parameterTableMatchesTheBoxes()
{
    // The form is the contract for ranges and steps; the codec's table must never drift from it.
    for (const Protocol::Parameter &parameter : Protocol::parameterTable()) {
        const QString name = QLatin1StringView(parameter.boxName);
        auto *box = window->findChild<QAbstractSpinBox *>(name);
        QVERIFY2(box, qPrintable(name));
        // The kinds must agree in both directions: a decimal box needs a decimal parameter, and
        // any other box must be a QSpinBox with a parameter that is not decimal.
        if (auto *decimal = qobject_cast<QDoubleSpinBox *>(box)) {
            QVERIFY2(parameter.isDecimal(), qPrintable(name));
            QCOMPARE(decimal->minimum(), parameter.boxMinimum);
            QCOMPARE(decimal->maximum(), parameter.boxMaximum);
            QCOMPARE(decimal->singleStep(), parameter.boxStep());
            QCOMPARE(decimal->decimals(), parameter.boxDecimals());
        } else {
            auto *integer = qobject_cast<QSpinBox *>(box);
            QVERIFY2(integer && !parameter.isDecimal(), qPrintable(name));
            // The table keeps its limits as double for both kinds, so the int limits are converted
            // to let QCOMPARE see equal types.
            QCOMPARE(double(integer->minimum()), parameter.boxMinimum);
            QCOMPARE(double(integer->maximum()), parameter.boxMaximum);
            QCOMPARE(double(integer->singleStep()), parameter.boxStep());
            QCOMPARE(parameter.boxDecimals(), 0);
        }
    }
}

// Creates the QApplication that widgets, focus and key events need before any test runs, then runs
// the class.
QTEST_MAIN(FormTest)
#include "tst_form.moc"

#include "mainwindow.h"
#include "modaldialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QStatusBar>
#include <QTest>

namespace {

QLabel *statusLabel(MainWindow &window)
{
    return window.statusBar()->findChild<QLabel *>();
}

QStringList itemTexts(const QComboBox *combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts.append(combo->itemText(i));
    return texts;
}

} // namespace

class ShellTest : public QObject
{
    Q_OBJECT

private slots:
    void titleBackgroundAndStatus();
    void portList_data();
    void portList();
    void closeQuestion_data();
    void closeQuestion();
    void escapeDoesNothing();
};

void ShellTest::titleBackgroundAndStatus()
{
    MainWindow window(QStringList{});
    QCOMPARE(window.windowTitle(), QStringLiteral("GUI-1.4"));
    QVERIFY(window.autoFillBackground());
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        QCOMPARE(window.palette().color(group, QPalette::Window), QColor(192, 192, 192));

    QLabel *label = statusLabel(window);
    QVERIFY(label);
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
    QCOMPARE(combo->currentIndex(), listed.isEmpty() ? -1 : 0);
    for (int i = 0; i < combo->count(); ++i)
        QVERIFY(combo->itemIcon(i).isNull() && !combo->itemData(i).isValid());
}

void ShellTest::closeQuestion_data()
{
    QTest::addColumn<bool>("pressEnter");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("closes");
    QTest::newRow("Exit") << false << QStringLiteral("Exit") << true;
    QTest::newRow("Cancel") << false << QStringLiteral("Cancel") << false;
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
    ModalDialogAnswerer answerer(pressEnter ? ModalDialogAnswerer::pressKey(Qt::Key_Return)
                                            : ModalDialogAnswerer::clickButton(button));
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
    QVERIFY(!box.closeButtonHint);
    QCOMPARE(statusLabel(window)->text(), QStringLiteral("Not connected !"));
}

void ShellTest::escapeDoesNothing()
{
    MainWindow window(QStringList{});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    bool stillShownAfterEscapeAndClose = false;
    ModalDialogAnswerer answerer([&](QMessageBox *box) {
        QTest::keyClick(box, Qt::Key_Escape);
        box->close();
        QCoreApplication::processEvents();
        stillShownAfterEscapeAndClose = box->isVisible();
        ModalDialogAnswerer::clickButton(QStringLiteral("Cancel"))(box);
    });
    QVERIFY(!window.close());
    QVERIFY(stillShownAfterEscapeAndClose);
    QVERIFY(window.isVisible());
}

QTEST_MAIN(ShellTest)
#include "tst_shell.moc"

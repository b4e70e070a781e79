#include <QTest>
class WindowLogicTest : public QObject { Q_OBJECT };
QTEST_MAIN(WindowLogicTest)
#include "tst_windowlogic.moc"

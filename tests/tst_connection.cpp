#include <QTest>
class ConnectionTest : public QObject { Q_OBJECT };
QTEST_MAIN(ConnectionTest)
#include "tst_connection.moc"

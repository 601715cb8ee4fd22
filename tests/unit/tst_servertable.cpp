/*
 * Checks how a draw from zero up to one becomes an entry number, what the built-in table holds,
 * and which texts are accepted as a server with an optional port.
 */
#include "sync/ServerTable.h"

#include <QTest>

using namespace quellmoor::sync;

class TestServerTable : public QObject {
    Q_OBJECT
private slots:
    // Entries count from 1, and the expected ones match one plus the whole part of ten times the
    // draw: 0.55 gives 5.5, so entry 6. The largest float below one must stay at 10, since 11
    // would lie past the end of the table.
    void serverDraws_data() {
        QTest::addColumn<float>("draw");
        QTest::addColumn<int>("entry");
        QTest::newRow("zero") << 0.0f << 1;
        QTest::newRow("largest below one") << std::nextafter(1.0f, 0.0f) << 10;
        QTest::newRow("0.1") << 0.1f << 2;
        QTest::newRow("just below 0.1") << std::nextafter(0.1f, 0.0f) << 1;
        QTest::newRow("0.55") << 0.55f << 6;
    }
    void serverDraws() {
        QFETCH(float, draw);
        QFETCH(int, entry);
        QCOMPARE(ServerTable::entryForDraw(draw, 10), entry);
    }

    void builtInTableHasTenDistinctAddresses() {
        const QList<ServerAddress> table = ServerTable::builtIn();
        QCOMPARE(table.size(), 10);
        // A set drops duplicates, so ten hosts left in it mean that no address occurs twice.
        QSet<QString> hosts;
        for (const ServerAddress& server : table) {
            hosts.insert(server.host);
            QCOMPARE(server.port, quint16(13));
            QCOMPARE(server.host.split(u'.').size(), 4);
        }
        QCOMPARE(hosts.size(), 10);
    }

    void parseServer_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("address") << "127.0.0.1" << true << "127.0.0.1" << 13;
        QTest::newRow("address and port") << "127.0.0.1:1313" << true << "127.0.0.1" << 1313;
        QTest::newRow("name") << "time.example" << true << "time.example" << 13;
        QTest::newRow("v6") << "[::1]:99" << true << "::1" << 99;
        QTest::newRow("v6 no port") << "[::1]" << true << "::1" << 13;
        // Without brackets a colon in the address could as well introduce a port, so an IPv6
        // address is accepted only as [::1].
        QTest::newRow("bare v6") << "::1" << false << "" << 0;
        QTest::newRow("port 0") << "host:0" << false << "" << 0;
        QTest::newRow("port too big") << "host:65536" << false << "" << 0;
        QTest::newRow("empty port") << "host:" << false << "" << 0;
        QTest::newRow("empty") << "" << false << "" << 0;
        QTest::newRow("junk after bracket") << "[::1]x" << false << "" << 0;
    }
    void parseServer() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const std::optional<ServerAddress> server = ServerTable::parseServer(text);
        QCOMPARE(server.has_value(), valid);
        // Host and port are compared only for accepted text; the empty host and port 0 in the
        // rejected rows are fillers.
        if (server) {
            QFETCH(QString, host);
            QFETCH(int, port);
            QCOMPARE(server->host, host);
            QCOMPARE(int(server->port), port);
        }
    }
};

QTEST_GUILESS_MAIN(TestServerTable)
#include "tst_servertable.moc"

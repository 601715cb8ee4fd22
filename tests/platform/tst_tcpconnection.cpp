#include "platform/linux/TcpConnection.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <algorithm>

using namespace quellmoor::platform;

namespace {
constexpr qint64 ReadLimit = 4096;
}

// The Daytime client against a server of our own on the loopback interface.
class TcpConnectionTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void reportsConnectingThenConnected_data();
    void reportsConnectingThenConnected();
    void emptyHostIsAnError();
    void dataArrivesInPiecesAndIsTakenOut();
    void bytesAreReadOneCharacterEach();
    void peerCloseKeepsItsDataReadable_data();
    void peerCloseKeepsItsDataReadable();
    void refusedPortNeverConnects();
    void hostNameWithNulFailsLater();
    void closeWhileConnectingSilencesEverything();
    void closeAfterDataSilencesTheRest();
    void closeInsideDataHandlerSilencesThePeerClose();
    void closeInsidePeerCloseHandler();
    void reconnectDropsTheOldConnection();
    void readAheadIsCappedForAPeerThatKeepsSending();

private:
    QTcpSocket* connectToServer(TcpConnection& connection, const QString& host = {});

    QTcpServer* server_ = nullptr;
};

void TcpConnectionTest::init() {
    server_ = new QTcpServer(this);
    QVERIFY(server_->listen(QHostAddress::LocalHost));
}

void TcpConnectionTest::cleanup() {
    delete server_;
    server_ = nullptr;
}

// Connects and waits until both ends are up; returns the server's end.
QTcpSocket* TcpConnectionTest::connectToServer(TcpConnection& connection, const QString& host) {
    connection.setRemoteHost(host.isEmpty() ? QStringLiteral("127.0.0.1") : host);
    connection.setRemotePort(server_->serverPort());
    if (connection.Connect())
        return nullptr;
    if (!QTest::qWaitFor([&] { return connection.State() == Connection::Phase::Connected; }))
        return nullptr;
    if (!server_->hasPendingConnections() && !server_->waitForNewConnection(10000))
        return nullptr;
    return server_->nextPendingConnection();
}

void TcpConnectionTest::reportsConnectingThenConnected_data() {
    QTest::addColumn<QString>("host");
    QTest::newRow("address") << QStringLiteral("127.0.0.1");
    QTest::newRow("name to look up") << QStringLiteral("localhost");
}

void TcpConnectionTest::reportsConnectingThenConnected() {
    QFETCH(QString, host);
    TcpConnection connection(ReadLimit);
    QSignalSpy up(&connection, &Connection::connectionUp);
    QStringList order;
    connect(&connection, &Connection::hostFound, this, [&] { order << QStringLiteral("found"); });
    connect(&connection, &Connection::connectionUp, this, [&] { order << QStringLiteral("up"); });
    QCOMPARE(connection.State(), Connection::Phase::Closed);

    connection.setRemoteHost(host);
    connection.setRemotePort(server_->serverPort());
    QCOMPARE(connection.remoteHost(), host);
    QCOMPARE(connection.remotePort(), server_->serverPort());
    QCOMPARE(connection.Connect(), MaybeError());
    QCOMPARE(connection.State(), Connection::Phase::Connecting);
    QCOMPARE(up.count(), 0);

    QVERIFY(up.wait());
    QCOMPARE(up.count(), 1);
    QCOMPARE(connection.State(), Connection::Phase::Connected);
    // The lookup is done before the round trip that the sync measures begins.
    QCOMPARE(order, (QStringList{QStringLiteral("found"), QStringLiteral("up")}));
}

void TcpConnectionTest::emptyHostIsAnError() {
    TcpConnection connection(ReadLimit);
    connection.setRemoteHost(QString());
    connection.setRemotePort(13);
    const MaybeError error = connection.Connect();
    QVERIFY(error.has_value());
    QVERIFY(!error->empty());
    QCOMPARE(connection.State(), Connection::Phase::Closed);
}

void TcpConnectionTest::dataArrivesInPiecesAndIsTakenOut() {
    TcpConnection connection(ReadLimit);
    QSignalSpy arrivals(&connection, &Connection::dataArrival);
    QTcpSocket* peer = connectToServer(connection);
    QVERIFY(peer);

    peer->write("\n58732 ");
    QVERIFY(arrivals.wait());
    QCOMPARE(arrivals.last().at(0).toLongLong(), 7);
    QCOMPARE(connection.GetData(), QStringLiteral("\n58732 "));
    QCOMPARE(connection.GetData(), QString());

    peer->write("19-09-17 13:51:01");
    QVERIFY(arrivals.wait());
    QCOMPARE(connection.GetData(), QStringLiteral("19-09-17 13:51:01"));
    QCOMPARE(connection.State(), Connection::Phase::Connected);
}

void TcpConnectionTest::bytesAreReadOneCharacterEach() {
    TcpConnection connection(ReadLimit);
    QSignalSpy arrivals(&connection, &Connection::dataArrival);
    QTcpSocket* peer = connectToServer(connection);
    QVERIFY(peer);

    const QByteArray bytes("A\xe9\xff\x80z", 5);
    peer->write(bytes);
    QVERIFY(QTest::qWaitFor([&] { return !arrivals.isEmpty(); }));
    const QString text = connection.GetData();
    QCOMPARE(text.size(), 5);
    QCOMPARE(text, QString::fromLatin1(bytes));
}

void TcpConnectionTest::peerCloseKeepsItsDataReadable_data() {
    QTest::addColumn<bool>("takeOnArrival");
    QTest::newRow("left for the close") << false;
    QTest::newRow("taken as it arrives") << true;
}

// The Daytime server sends its line and closes at once; whatever the reader has not yet taken
// must still be there when it hears of the close.
void TcpConnectionTest::peerCloseKeepsItsDataReadable() {
    QFETCH(bool, takeOnArrival);
    const QString reply = QStringLiteral("58732 19-09-17 13:51:01 50 0 0 814.3 UTC(NIST) *\n");
    TcpConnection connection(ReadLimit);
    QString received;
    int closes = 0;
    Connection::Phase stateAtClose = Connection::Phase::Closed;
    connect(&connection, &Connection::dataArrival, this, [&] {
        if (takeOnArrival)
            received += connection.GetData();
    });
    connect(&connection, &Connection::closedByPeer, this, [&] {
        ++closes;
        stateAtClose = connection.State();
        received += connection.GetData();
    });
    QTcpSocket* peer = connectToServer(connection);
    QVERIFY(peer);

    peer->write(reply.toLatin1());
    peer->disconnectFromHost();
    QVERIFY(QTest::qWaitFor([&] { return closes > 0; }));
    QTest::qWait(50);

    QCOMPARE(closes, 1);
    QCOMPARE(received, reply);
    QCOMPARE(stateAtClose, Connection::Phase::PeerClosed);
    QVERIFY(connection.State() != Connection::Phase::Connected);
    QVERIFY(connection.State() != Connection::Phase::Connecting);
}

void TcpConnectionTest::refusedPortNeverConnects() {
    const quint16 closedPort = server_->serverPort();
    server_->close();
    TcpConnection connection(ReadLimit);
    QSignalSpy up(&connection, &Connection::connectionUp);
    QSignalSpy closed(&connection, &Connection::closedByPeer);
    QSignalSpy failed(&connection, &Connection::failed);
    connection.setRemoteHost(QStringLiteral("127.0.0.1"));
    connection.setRemotePort(closedPort);
    QCOMPARE(connection.Connect(), MaybeError());
    QCOMPARE(failed.count(), 0); // never from inside Connect()

    QList<Connection::Phase> states;
    QVERIFY(QTest::qWaitFor([&] {
        states.append(connection.State());
        return states.last() == Connection::Phase::Failed;
    }));
    QVERIFY(!states.contains(Connection::Phase::Connected));
    QVERIFY(failed.wait(1000) || failed.count() == 1);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("Connection refused"));
    QCOMPARE(up.count(), 0);
    QCOMPARE(closed.count(), 0);

    connection.Close();
    QCOMPARE(connection.State(), Connection::Phase::Closed);
}

// A name the resolver would read cut short names no host: the attempt fails, and says so
// once Connect() has returned; a Close before then silences it.
void TcpConnectionTest::hostNameWithNulFailsLater() {
    TcpConnection connection(ReadLimit);
    QSignalSpy failed(&connection, &Connection::failed);
    connection.setRemoteHost(QStringLiteral("localhost") + QChar(0) + QStringLiteral("x"));
    connection.setRemotePort(server_->serverPort());
    QCOMPARE(connection.Connect(), MaybeError());
    QCOMPARE(connection.State(), Connection::Phase::Failed);
    QCOMPARE(failed.count(), 0);
    QVERIFY(failed.wait(1000));
    QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("The host name holds a NUL character."));

    QCOMPARE(connection.Connect(), MaybeError());
    connection.Close();
    QTest::qWait(50);
    QCOMPARE(failed.count(), 1);
}

void TcpConnectionTest::closeWhileConnectingSilencesEverything() {
    TcpConnection connection(ReadLimit);
    QSignalSpy up(&connection, &Connection::connectionUp);
    QSignalSpy arrivals(&connection, &Connection::dataArrival);
    QSignalSpy closed(&connection, &Connection::closedByPeer);
    connect(server_, &QTcpServer::newConnection, this, [this] {
        QTcpSocket* peer = server_->nextPendingConnection();
        peer->write("too late");
        peer->disconnectFromHost();
    });
    connection.setRemoteHost(QStringLiteral("localhost"));
    connection.setRemotePort(server_->serverPort());
    QCOMPARE(connection.Connect(), MaybeError());
    connection.Close();
    QCOMPARE(connection.State(), Connection::Phase::Closed);

    QTest::qWait(200);
    QCOMPARE(up.count(), 0);
    QCOMPARE(arrivals.count(), 0);
    QCOMPARE(closed.count(), 0);
    QCOMPARE(connection.GetData(), QString());
    QCOMPARE(connection.State(), Connection::Phase::Closed);
}

void TcpConnectionTest::closeAfterDataSilencesTheRest() {
    TcpConnection connection(ReadLimit);
    QTcpSocket* peer = connectToServer(connection);
    QVERIFY(peer);
    QSignalSpy arrivals(&connection, &Connection::dataArrival);
    QSignalSpy closed(&connection, &Connection::closedByPeer);

    peer->write("first");
    QVERIFY(arrivals.wait());
    connection.Close();
    QCOMPARE(connection.State(), Connection::Phase::Closed);
    QCOMPARE(connection.GetData(), QString());

    peer->write("second");
    peer->disconnectFromHost();
    QTest::qWait(200);
    QCOMPARE(arrivals.count(), 1);
    QCOMPARE(closed.count(), 0);
    QCOMPARE(connection.GetData(), QString());
}

void TcpConnectionTest::closeInsideDataHandlerSilencesThePeerClose() {
    TcpConnection connection(ReadLimit);
    QSignalSpy closed(&connection, &Connection::closedByPeer);
    int arrivals = 0;
    connect(&connection, &Connection::dataArrival, this, [&] {
        ++arrivals;
        connection.GetData();
        connection.Close();
    });
    QTcpSocket* peer = connectToServer(connection);
    QVERIFY(peer);

    peer->write("58732 19-09-17 13:51:01 50 0 0 814.3 UTC(NIST) *\n");
    peer->disconnectFromHost();
    QVERIFY(QTest::qWaitFor([&] { return arrivals > 0; }));
    QTest::qWait(200);
    QCOMPARE(arrivals, 1);
    QCOMPARE(closed.count(), 0);
    QCOMPARE(connection.State(), Connection::Phase::Closed);
}

// The sync closes the connection from inside its handler of the peer's close.
void TcpConnectionTest::closeInsidePeerCloseHandler() {
    TcpConnection connection(ReadLimit);
    QSignalSpy arrivals(&connection, &Connection::dataArrival);
    int closes = 0;
    QString received;
    connect(&connection, &Connection::closedByPeer, this, [&] {
        ++closes;
        received = connection.GetData();
        connection.Close();
    });
    QTcpSocket* peer = connectToServer(connection);
    QVERIFY(peer);

    peer->write("short");
    peer->disconnectFromHost();
    QVERIFY(QTest::qWaitFor([&] { return closes > 0; }));
    const int arrivalsAtClose = int(arrivals.count());
    QTest::qWait(200);
    QCOMPARE(closes, 1);
    QCOMPARE(received, QStringLiteral("short"));
    QCOMPARE(arrivals.count(), arrivalsAtClose);
    QCOMPARE(connection.State(), Connection::Phase::Closed);
}

void TcpConnectionTest::reconnectDropsTheOldConnection() {
    TcpConnection connection(ReadLimit);
    QTcpSocket* oldPeer = connectToServer(connection);
    QVERIFY(oldPeer);
    QSignalSpy oldPeerGone(oldPeer, &QTcpSocket::disconnected);
    QSignalSpy up(&connection, &Connection::connectionUp);
    QSignalSpy arrivals(&connection, &Connection::dataArrival);

    QCOMPARE(connection.Connect(), MaybeError());
    QVERIFY(connection.State() != Connection::Phase::Connected);
    QVERIFY(oldPeerGone.wait());
    oldPeer->write("stale");
    QVERIFY(QTest::qWaitFor([&] { return up.count() > 0; }));
    QVERIFY(server_->hasPendingConnections() || server_->waitForNewConnection(10000));
    QTcpSocket* newPeer = server_->nextPendingConnection();
    QVERIFY(newPeer);
    newPeer->write("fresh");
    QVERIFY(arrivals.wait());
    QCOMPARE(connection.GetData(), QStringLiteral("fresh"));
    QCOMPARE(up.count(), 1);
}

// A peer that keeps sending: what nobody takes is not read beyond the cap, and taking it lets
// the rest flow again.
void TcpConnectionTest::readAheadIsCappedForAPeerThatKeepsSending() {
    TcpConnection connection(ReadLimit);
    qint64 mostAvailable = 0;
    connect(&connection, &Connection::dataArrival, this,
            [&](qint64 bytes) { mostAvailable = std::max(mostAvailable, bytes); });
    QTcpSocket* peer = connectToServer(connection);
    QVERIFY(peer);

    peer->write(QByteArray(1 << 20, 'x'));
    QVERIFY(QTest::qWaitFor([&] { return mostAvailable >= ReadLimit; }));
    // Let the peer push on for a while: nothing more may be read ahead meanwhile.
    QTest::qWait(100);
    QCOMPARE(mostAvailable, qint64(ReadLimit));
    QCOMPARE(connection.GetData().size(), ReadLimit);

    QVERIFY(QTest::qWaitFor([&] { return connection.GetData().size() > 0; }));
}

QTEST_GUILESS_MAIN(TcpConnectionTest)
#include "tst_tcpconnection.moc"

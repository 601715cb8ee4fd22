/*
 * Runs the TCP client against a server in the same process and checks what it reports, in which
 * order, and what falls silent once it is closed. Every test runs once for each event loop, with a
 * new loop and a new listening server from init(). Connect() returns before the outcome is known,
 * so the tests drive loop_ until a condition holds, while handlers or Recorded objects note the
 * signals. Where silence is expected, the loop runs on for a fixed time so that a late signal
 * could show.
 */
#include "LoopUnderTest.h"

#include "platform/linux/TcpConnection.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <algorithm>
#include <string>

using namespace quellmoor::platform;
using namespace quellmoor::platform::testing;

namespace {
// How many bytes a connection may hold unread. Only the last test sends enough to reach it.
constexpr qint64 ReadLimit = 4096;

// Goes by the string's length, so NUL bytes inside it are kept.
QByteArray bytesOf(const std::string& text) {
    return QByteArray::fromStdString(text);
}
} // namespace

// The Daytime client against a server of our own on the loopback interface, on each event
// loop.
class TcpConnectionTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase_data();
    void init();
    void cleanup();

    void reportsConnectingThenConnected_data();
    void reportsConnectingThenConnected();
    void emptyHostIsAnError_data();
    void emptyHostIsAnError();
    void dataArrivesInPiecesAndIsTakenOut();
    void bytesAreReadOneCharacterEach_data();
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
    // Gives null if any step fails, so callers check the result before use. The socket is a child
    // of server_ and is deleted with it; callers must not delete it.
    QTcpSocket* connectToServer(TcpConnection& connection, const std::string& host = {});

    QTcpServer* server_ = nullptr;
    std::unique_ptr<LoopUnderTest> loop_;
};

void TcpConnectionTest::initTestCase_data() {
    addLoopRows();
}

void TcpConnectionTest::init() {
    loop_ = std::make_unique<LoopUnderTest>();
    server_ = new QTcpServer(this);
    // No port is named, so the system picks a free one, and the tests ask serverPort() for it.
    QVERIFY(server_->listen(QHostAddress::LocalHost));
}

void TcpConnectionTest::cleanup() {
    // Takes the peers' sockets along, as they are its children. The connection under test is a
    // local of the test and is already gone, so it does not outlive the loop reset below.
    delete server_;
    server_ = nullptr;
    loop_.reset();
}

// Connects and waits until both ends are up; returns the server's end.
QTcpSocket* TcpConnectionTest::connectToServer(TcpConnection& connection, const std::string& host) {
    connection.setRemoteHost(host.empty() ? "127.0.0.1" : host);
    connection.setRemotePort(server_->serverPort());
    // An error here means that the attempt did not even begin; an empty MaybeError counts as
    // false.
    if (connection.Connect())
        return nullptr;
    if (!loop_->waitFor([&] { return connection.State() == Connection::Phase::Connected; }))
        return nullptr;
    // The client can be up before the server has accepted, as the system completes the handshake
    // by itself. If the running loop has accepted already, there is nothing more to wait for.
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
    TcpConnection connection(loop_->loop(), ReadLimit);
    Recorded up(connection.connectionUp);
    // Both handlers append to one list, which two separate counters could not replace: it shows
    // which signal came first.
    QStringList order;
    const auto found = connection.hostFound.connect([&] { order << QStringLiteral("found"); });
    const auto isUp = connection.connectionUp.connect([&] { order << QStringLiteral("up"); });
    QCOMPARE(connection.State(), Connection::Phase::Closed);

    connection.setRemoteHost(host.toStdString());
    connection.setRemotePort(server_->serverPort());
    QCOMPARE(QString::fromStdString(connection.remoteHost()), host);
    QCOMPARE(connection.remotePort(), server_->serverPort());
    QCOMPARE(connection.Connect(), MaybeError());
    QCOMPARE(connection.State(), Connection::Phase::Connecting);
    // Even on the loopback interface the signal must wait for the loop and not come from inside
    // Connect().
    QCOMPARE(up.count(), 0);

    QVERIFY(waitForMore(*loop_, up));
    QCOMPARE(up.count(), 1);
    QCOMPARE(connection.State(), Connection::Phase::Connected);
    // The lookup is done before the round trip that the sync measures begins.
    QCOMPARE(order, (QStringList{QStringLiteral("found"), QStringLiteral("up")}));
}

void TcpConnectionTest::emptyHostIsAnError_data() {
    QTest::addColumn<QByteArray>("host");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("spaces") << QByteArray("  \t\n ");
    // One character of two bytes in UTF-8, neither of them ASCII white space: the host has to be
    // judged by characters, not by single bytes.
    QTest::newRow("no-break space") << QByteArray("\xc2\xa0");
    QTest::newRow("ideographic space among spaces") << QByteArray(" \xe3\x80\x80 ");
}

// A name of white space alone names no host, in any script.
void TcpConnectionTest::emptyHostIsAnError() {
    QFETCH(QByteArray, host);
    TcpConnection connection(loop_->loop(), ReadLimit);
    connection.setRemoteHost(host.toStdString());
    // A port is set so that the host alone can be at fault. This error is returned by Connect(),
    // whereas a refused port or a NUL in the name is told later through the failed signal.
    connection.setRemotePort(13);
    const MaybeError error = connection.Connect();
    QVERIFY(error.has_value());
    QVERIFY(!error->empty());
    QCOMPARE(connection.State(), Connection::Phase::Closed);
}

void TcpConnectionTest::dataArrivesInPiecesAndIsTakenOut() {
    TcpConnection connection(loop_->loop(), ReadLimit);
    Recorded arrivals(connection.dataArrival);
    QTcpSocket* peer = connectToServer(connection);
    QVERIFY(peer);

    peer->write("\n58732 ");
    QVERIFY(waitForMore(*loop_, arrivals));
    // The signal carries the number of bytes: one line feed, five digits and one space make 7.
    QCOMPARE(std::get<0>(arrivals.events.back()), 7);
    QCOMPARE(bytesOf(connection.GetData()), QByteArray("\n58732 "));
    // GetData() takes the bytes out, so a second call straight after it finds nothing.
    QCOMPARE(bytesOf(connection.GetData()), QByteArray());

    peer->write("19-09-17 13:51:01");
    QVERIFY(waitForMore(*loop_, arrivals));
    QCOMPARE(bytesOf(connection.GetData()), QByteArray("19-09-17 13:51:01"));
    QCOMPARE(connection.State(), Connection::Phase::Connected);
}

void TcpConnectionTest::bytesAreReadOneCharacterEach_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("high bytes") << QByteArray("A\xe9\xff\x80z", 5);
    // The length is given because a QByteArray made from the literal alone would end at the first
    // NUL, after one byte.
    QTest::newRow("a NUL among them") << QByteArray("A\0\xe9\0z", 5);
}

void TcpConnectionTest::bytesAreReadOneCharacterEach() {
    QFETCH(QByteArray, bytes);
    TcpConnection connection(loop_->loop(), ReadLimit);
    Recorded arrivals(connection.dataArrival);
    QTcpSocket* peer = connectToServer(connection);
    QVERIFY(peer);

    peer->write(bytes);
    QVERIFY(loop_->waitFor([&] { return arrivals.count() > 0; }));
    const std::string text = connection.GetData();
    // Five bytes must stay five. Read as UTF-8, the high ones would be invalid and would not
    // survive the conversion.
    QCOMPARE(text.size(), std::size_t(5));
    QCOMPARE(bytesOf(text), bytes);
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
    TcpConnection connection(loop_->loop(), ReadLimit);
    // Filled by both handlers. In the first row the close handler takes the whole line, in the
    // second it adds only what the arrivals left over; either way the sum must be the reply, with
    // nothing lost or doubled.
    std::string received;
    int closes = 0;
    // Begins as Closed, so that the PeerClosed checked below can come only from the handler.
    Connection::Phase stateAtClose = Connection::Phase::Closed;
    const auto arrived = connection.dataArrival.connect([&](std::int64_t) {
        if (takeOnArrival)
            received += connection.GetData();
    });
    const auto closed = connection.closedByPeer.connect([&] {
        ++closes;
        stateAtClose = connection.State();
        received += connection.GetData();
    });
    QTcpSocket* peer = connectToServer(connection);
    QVERIFY(peer);

    peer->write(reply.toLatin1());
    // Qt sends what is still buffered before it closes, so the line goes out whole.
    peer->disconnectFromHost();
    QVERIFY(loop_->waitFor([&] { return closes > 0; }));
    // Time for a second report of the same close to show up.
    loop_->runFor(50);

    QCOMPARE(closes, 1);
    QCOMPARE(QString::fromStdString(received), reply);
    QCOMPARE(stateAtClose, Connection::Phase::PeerClosed);
    QVERIFY(connection.State() != Connection::Phase::Connected);
    QVERIFY(connection.State() != Connection::Phase::Connecting);
}

void TcpConnectionTest::refusedPortNeverConnects() {
    // Read while the server still listens. Once it has closed, nobody listens on that port and the
    // system refuses the connection.
    const quint16 closedPort = server_->serverPort();
    server_->close();
    TcpConnection connection(loop_->loop(), ReadLimit);
    Recorded up(connection.connectionUp);
    Recorded closed(connection.closedByPeer);
    Recorded failed(connection.failed);
    connection.setRemoteHost("127.0.0.1");
    connection.setRemotePort(closedPort);
    QCOMPARE(connection.Connect(), MaybeError());
    QCOMPARE(failed.count(), 0); // never from inside Connect()

    QList<Connection::Phase> states;
    // The condition notes the state each time it is tried, so the list shows whether Connected was
    // seen on the way to Failed.
    QVERIFY(loop_->waitFor([&] {
        states.append(connection.State());
        return states.last() == Connection::Phase::Failed;
    }));
    QVERIFY(!states.contains(Connection::Phase::Connected));
    // The signal may have been recorded during the wait above. Then there may be no further one to
    // wait for, and the count of 1 settles it.
    QVERIFY(waitForMore(*loop_, failed, 1000) || failed.count() == 1);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(QString::fromStdString(std::get<0>(failed.events.at(0))),
             QStringLiteral("Connection refused"));
    QCOMPARE(up.count(), 0);
    QCOMPARE(closed.count(), 0);

    // Also clears a failure: the state goes from Failed back to Closed.
    connection.Close();
    QCOMPARE(connection.State(), Connection::Phase::Closed);
}

// A name the resolver would read cut short names no host: the attempt fails, and says so
// once Connect() has returned; a Close before then silences it.
void TcpConnectionTest::hostNameWithNulFailsLater() {
    TcpConnection connection(loop_->loop(), ReadLimit);
    Recorded failed(connection.failed);
    // The length 11 counts the nine letters, the NUL and the x. Without it the string would end at
    // the NUL and name a host that exists.
    connection.setRemoteHost(std::string("localhost\0x", 11));
    connection.setRemotePort(server_->serverPort());
    QCOMPARE(connection.Connect(), MaybeError());
    QCOMPARE(connection.State(), Connection::Phase::Failed);
    // The state is Failed at once, but the signal is held back until the loop runs, so that no
    // handler is called from inside Connect().
    QCOMPARE(failed.count(), 0);
    QVERIFY(waitForMore(*loop_, failed, 1000));
    QCOMPARE(QString::fromStdString(std::get<0>(failed.events.at(0))),
             QStringLiteral("The host name holds a NUL character."));

    // This second attempt has a failure of its own to report, which Close() must cancel before the
    // loop runs; the count stays at the 1 of the first attempt.
    QCOMPARE(connection.Connect(), MaybeError());
    connection.Close();
    loop_->runFor(50);
    QCOMPARE(failed.count(), 1);
}

void TcpConnectionTest::closeWhileConnectingSilencesEverything() {
    TcpConnection connection(loop_->loop(), ReadLimit);
    Recorded up(connection.connectionUp);
    Recorded arrivals(connection.dataArrival);
    Recorded closed(connection.closedByPeer);
    // The server answers and hangs up as soon as it accepts. If the client gives up before
    // reaching it, this handler does not run at all, which suits the test as well.
    connect(server_, &QTcpServer::newConnection, this, [this] {
        QTcpSocket* peer = server_->nextPendingConnection();
        peer->write("too late");
        peer->disconnectFromHost();
    });
    connection.setRemoteHost("localhost");
    connection.setRemotePort(server_->serverPort());
    QCOMPARE(connection.Connect(), MaybeError());
    // Comes before the loop has had a turn, so whatever the look-up or the connecting still brings
    // must be dropped.
    connection.Close();
    QCOMPARE(connection.State(), Connection::Phase::Closed);

    loop_->runFor(200);
    QCOMPARE(up.count(), 0);
    QCOMPARE(arrivals.count(), 0);
    QCOMPARE(closed.count(), 0);
    QCOMPARE(bytesOf(connection.GetData()), QByteArray());
    QCOMPARE(connection.State(), Connection::Phase::Closed);
}

void TcpConnectionTest::closeAfterDataSilencesTheRest() {
    TcpConnection connection(loop_->loop(), ReadLimit);
    QTcpSocket* peer = connectToServer(connection);
    QVERIFY(peer);
    Recorded arrivals(connection.dataArrival);
    Recorded closed(connection.closedByPeer);

    peer->write("first");
    QVERIFY(waitForMore(*loop_, arrivals));
    connection.Close();
    QCOMPARE(connection.State(), Connection::Phase::Closed);
    // "first" had arrived but was not taken; Close() discards what is unread.
    QCOMPARE(bytesOf(connection.GetData()), QByteArray());

    // The peer's end is still there and may try to go on sending; nothing of that may reach the
    // closed connection.
    peer->write("second");
    peer->disconnectFromHost();
    loop_->runFor(200);
    QCOMPARE(arrivals.count(), 1);
    QCOMPARE(closed.count(), 0);
    QCOMPARE(bytesOf(connection.GetData()), QByteArray());
}

void TcpConnectionTest::closeInsideDataHandlerSilencesThePeerClose() {
    TcpConnection connection(loop_->loop(), ReadLimit);
    Recorded closed(connection.closedByPeer);
    int arrivals = 0;
    const auto arrived = connection.dataArrival.connect([&](std::int64_t) {
        ++arrivals;
        connection.GetData();
        // Closes while the connection is still in the middle of its own signal. The peer's close
        // may already be waiting behind the data and must not be reported any more.
        connection.Close();
    });
    QTcpSocket* peer = connectToServer(connection);
    QVERIFY(peer);

    peer->write("58732 19-09-17 13:51:01 50 0 0 814.3 UTC(NIST) *\n");
    peer->disconnectFromHost();
    QVERIFY(loop_->waitFor([&] { return arrivals > 0; }));
    loop_->runFor(200);
    QCOMPARE(arrivals, 1);
    QCOMPARE(closed.count(), 0);
    QCOMPARE(connection.State(), Connection::Phase::Closed);
}

// The sync closes the connection from inside its handler of the peer's close.
void TcpConnectionTest::closeInsidePeerCloseHandler() {
    TcpConnection connection(loop_->loop(), ReadLimit);
    Recorded arrivals(connection.dataArrival);
    int closes = 0;
    std::string received;
    const auto closed = connection.closedByPeer.connect([&] {
        ++closes;
        // Taken before Close(), which would throw the unread bytes away.
        received = connection.GetData();
        connection.Close();
    });
    QTcpSocket* peer = connectToServer(connection);
    QVERIFY(peer);

    peer->write("short");
    peer->disconnectFromHost();
    QVERIFY(loop_->waitFor([&] { return closes > 0; }));
    // How many arrivals come before the close is left open; what matters is that none follows it.
    const int arrivalsAtClose = arrivals.count();
    loop_->runFor(200);
    QCOMPARE(closes, 1);
    QCOMPARE(bytesOf(received), QByteArray("short"));
    QCOMPARE(arrivals.count(), arrivalsAtClose);
    QCOMPARE(connection.State(), Connection::Phase::Closed);
}

void TcpConnectionTest::reconnectDropsTheOldConnection() {
    TcpConnection connection(loop_->loop(), ReadLimit);
    QTcpSocket* oldPeer = connectToServer(connection);
    QVERIFY(oldPeer);
    // Shows when the server's end has noticed that the old connection was dropped.
    QSignalSpy oldPeerGone(oldPeer, &QTcpSocket::disconnected);
    // Attached once the first connection is up, so that the count of 1 at the end stands for the
    // second alone.
    Recorded up(connection.connectionUp);
    Recorded arrivals(connection.dataArrival);

    // Connecting again needs no Close() first: the live connection is given up and a new attempt
    // begins.
    QCOMPARE(connection.Connect(), MaybeError());
    QVERIFY(connection.State() != Connection::Phase::Connected);
    QVERIFY(loop_->waitFor([&] { return oldPeerGone.count() > 0; }));
    // The old socket is already disconnected, so these bytes must not turn up in front of "fresh".
    oldPeer->write("stale");
    QVERIFY(loop_->waitFor([&] { return up.count() > 0; }));
    QVERIFY(server_->hasPendingConnections() || server_->waitForNewConnection(10000));
    QTcpSocket* newPeer = server_->nextPendingConnection();
    QVERIFY(newPeer);
    newPeer->write("fresh");
    QVERIFY(waitForMore(*loop_, arrivals));
    QCOMPARE(bytesOf(connection.GetData()), QByteArray("fresh"));
    QCOMPARE(up.count(), 1);
}

// A peer that keeps sending: what nobody takes is not read beyond the cap, and taking it lets
// the rest flow again.
void TcpConnectionTest::readAheadIsCappedForAPeerThatKeepsSending() {
    TcpConnection connection(loop_->loop(), ReadLimit);
    qint64 mostAvailable = 0;
    // Notes the amount but takes nothing, so that the unread bytes pile up to the cap.
    const auto arrived = connection.dataArrival.connect(
        [&](std::int64_t bytes) { mostAvailable = std::max<qint64>(mostAvailable, bytes); });
    QTcpSocket* peer = connectToServer(connection);
    QVERIFY(peer);

    // 1 MiB is 256 times the cap of 4096 bytes, so the peer still has plenty to send when the
    // reading stops.
    peer->write(QByteArray(1 << 20, 'x'));
    QVERIFY(loop_->waitFor([&] { return mostAvailable >= ReadLimit; }));
    // Let the peer push on for a while: nothing more may be read ahead meanwhile.
    loop_->runFor(100);
    // The largest amount ever announced is exactly the cap: it was reached, and the extra 100 ms
    // did not push it higher.
    QCOMPARE(mostAvailable, qint64(ReadLimit));
    QCOMPARE(qint64(connection.GetData().size()), ReadLimit);

    // The call above made room, so bytes must come in again. The condition itself takes them and
    // goes by what it gets, not by a signal.
    QVERIFY(loop_->waitFor([&] { return connection.GetData().size() > 0; }));
}

QTEST_GUILESS_MAIN(TcpConnectionTest)
#include "tst_tcpconnection.moc"

// The least a Qt program can spend on one Daytime exchange with Qt's own socket, as a whole
// process: a QCoreApplication and one blocking QTcpSocket connect-read-close, no program
// logic. It links Qt Network, which the program does not: it shows what Qt's socket would
// cost, not a bound for the program's process (bench_bare_core is that).
//
// Usage: bench_bare_client PORT

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpSocket>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(QByteArray(argv[1]).toUInt()));
    if (!socket.waitForConnected(5000))
        return 1;
    QByteArray reply;
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000))
        reply += socket.readAll();
    reply += socket.readAll();
    return reply.size() >= 24 ? 0 : 1;
}

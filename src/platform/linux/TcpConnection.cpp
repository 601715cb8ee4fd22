#include "TcpConnection.h"

#include "PlatformTexts.h"

TcpConnection::TcpConnection(qint64 readLimit, QObject* parent)
    : Connection(parent), readLimit_(readLimit) {}

TcpConnection::~TcpConnection() {
    releaseSocket();
}

MaybeError TcpConnection::Connect() {
    releaseSocket();
    if (host_.trimmed().isEmpty())
        return QString(PlatformTexts::NoRemoteHost);

    socket_ = new QTcpSocket(this);
    socket_->setReadBufferSize(readLimit_);
    connect(socket_, &QTcpSocket::hostFound, this, &Connection::hostFound);
    connect(socket_, &QTcpSocket::connected, this, &TcpConnection::onConnected);
    connect(socket_, &QTcpSocket::readyRead, this, &TcpConnection::onReadyRead);
    connect(socket_, &QTcpSocket::errorOccurred, this, &TcpConnection::onErrorOccurred);
    connect(socket_, &QTcpSocket::disconnected, this, &TcpConnection::onPeerClosed);
    socket_->connectToHost(host_, port_);
    return std::nullopt;
}

int TcpConnection::State() const {
    if (!socket_)
        return StateClosed;
    if (peerClosed_)
        return StateClosing;
    switch (socket_->state()) {
    case QAbstractSocket::HostLookupState:
    case QAbstractSocket::ConnectingState:
        return StateConnecting;
    case QAbstractSocket::ConnectedState:
        return StateConnected;
    case QAbstractSocket::ClosingState:
        return StateClosing;
    default:
        return failed_ ? StateError : StateClosed;
    }
}

QString TcpConnection::GetData() {
    if (!socket_)
        return {};
    return QString::fromLatin1(socket_->readAll());
}

void TcpConnection::Close() {
    releaseSocket();
}

void TcpConnection::onConnected() {
    emit connectionUp();
}

void TcpConnection::onReadyRead() {
    emit dataArrival(socket_->bytesAvailable());
}

void TcpConnection::onErrorOccurred(QAbstractSocket::SocketError error) {
    if (error == QAbstractSocket::RemoteHostClosedError) {
        onPeerClosed();
        return;
    }
    failed_ = true;
}

// Reported once, whichever of the socket's two ways of telling comes first.
void TcpConnection::onPeerClosed() {
    if (peerClosed_)
        return;
    peerClosed_ = true;
    emit closedByPeer();
}

// The socket may be in the middle of emitting one of its signals, so it is deleted later;
// it is cut off from us first, and abort() drops its data and stops all further events.
void TcpConnection::releaseSocket() {
    failed_ = false;
    peerClosed_ = false;
    if (!socket_)
        return;
    QTcpSocket* socket = socket_;
    socket_ = nullptr;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

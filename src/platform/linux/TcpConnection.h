#pragma once

#include "platform/Connection.h"

#include <QPointer>
#include <QTcpSocket>

// The Daytime client over QTcpSocket. Each Connect() gets a fresh socket and Close() cuts
// the old one off before aborting it, so nothing of an earlier attempt can reach the sync.
//
// State(): 6 while looking up or connecting, 7 once up, 8 after the peer has closed (the data
// it sent stays readable until Close), 9 after a failed attempt, 0 otherwise.
//
// At most readLimit bytes are read ahead: a peer that keeps sending is not read further until
// GetData() takes what has come.
class TcpConnection : public Connection {
    Q_OBJECT
public:
    explicit TcpConnection(qint64 readLimit, QObject* parent = nullptr);
    ~TcpConnection() override;

    void setRemoteHost(const QString& host) override { host_ = host; }
    QString remoteHost() const override { return host_; }
    void setRemotePort(quint16 port) override { port_ = port; }
    quint16 remotePort() const override { return port_; }

    MaybeError Connect() override;
    int State() const override;
    QString GetData() override;
    void Close() override;

private:
    void onConnected();
    void onReadyRead();
    void onErrorOccurred(QAbstractSocket::SocketError error);
    void onPeerClosed();
    void releaseSocket();

    QString host_;
    quint16 port_ = 0;
    QPointer<QTcpSocket> socket_;
    qint64 readLimit_;
    bool failed_ = false;
    bool peerClosed_ = false;
};

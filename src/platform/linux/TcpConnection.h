#pragma once

#include "platform/Connection.h"

#include <QByteArray>

#include <memory>
#include <vector>

class QSocketNotifier;

namespace quellmoor::platform {

// The Daytime client over a plain non-blocking socket, watched by the event loop. An address
// is used as it stands; a name is looked up on a thread of its own, so the event loop (and
// with it the Cancel button) keeps running meanwhile. Each address the lookup gives is tried
// in turn until one takes the connection.
//
// Each Connect() starts a fresh attempt and Close() ends the old one, so nothing of an
// earlier attempt (a late lookup, a late byte) can reach the sync.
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
    Phase State() const override { return phase_; }
    QString GetData() override;
    void Close() override;

    struct Address;
    struct Lookup;

private:
    void startLookup();
    void onLookupDone();
    void startConnecting(std::vector<Address> addresses);
    void connectToNextAddress();
    void fail(const QString& reason);
    void onWritable();
    void onReadable();
    void watchSocket();
    void closeSocket();
    void release();

    QString host_;
    quint16 port_ = 0;
    qint64 readLimit_;
    Phase phase_ = Phase::Closed;
    // Counts attempts, so that a handler that closed or restarted the connection is noticed
    // by the code that emitted to it.
    quint64 attempt_ = 0;

    std::shared_ptr<Lookup> lookup_;
    QSocketNotifier* lookupNotifier_ = nullptr;
    std::vector<Address> addresses_;
    std::size_t nextAddress_ = 0;
    // The errno of the last address that could not be reached.
    int lastError_ = 0;

    int socket_ = -1;
    QSocketNotifier* readNotifier_ = nullptr;
    QSocketNotifier* writeNotifier_ = nullptr;
    QByteArray received_;
    bool streamEnded_ = false;
};

} // namespace quellmoor::platform

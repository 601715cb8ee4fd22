#pragma once

#include "MaybeError.h"

#include <QObject>
#include <QString>

namespace quellmoor::platform {

// The TCP client the sync talks through (the window's Winsock1).
class Connection : public QObject {
    Q_OBJECT
public:
    enum class Phase {
        Closed,
        Connecting, // looking the name up, or waiting for the handshake
        Connected,
        PeerClosed, // what the peer sent stays readable until Close
        Failed,
    };
    Q_ENUM(Phase)

    using QObject::QObject;

    virtual void setRemoteHost(const QString& host) = 0;
    virtual QString remoteHost() const = 0;
    virtual void setRemotePort(quint16 port) = 0;
    virtual quint16 remotePort() const = 0;

    // Starts connecting and returns at once.
    virtual MaybeError Connect() = 0;
    virtual Phase State() const = 0;
    // Everything received so far, one character per byte; the data is taken out.
    virtual QString GetData() = 0;
    // Ends the connection or the attempt; no signal follows it.
    virtual void Close() = 0;

signals:
    // The host's address is known (at once for an address, after the lookup for a name) and
    // connecting to it has begun: from here on the attempt costs one round trip.
    void hostFound();
    void connectionUp();
    void dataArrival(qint64 bytesTotal);
    void closedByPeer();
    // The attempt has failed for good (the name names no host, every address refused or could
    // not be reached); reason gives the system's words. Never emitted from inside Connect().
    void failed(const QString& reason);
};

} // namespace quellmoor::platform

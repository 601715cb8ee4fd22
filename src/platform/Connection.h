#pragma once

#include "MaybeError.h"

#include <QObject>
#include <QString>

// The TCP client the sync talks through (the window's Winsock1). State() reports the small
// whole numbers the sync logic tests: 6 while looking up or connecting, 7 once connected.
class Connection : public QObject {
    Q_OBJECT
public:
    static constexpr int StateClosed = 0;
    static constexpr int StateConnecting = 6;
    static constexpr int StateConnected = 7;
    static constexpr int StateClosing = 8;
    static constexpr int StateError = 9;

    using QObject::QObject;

    virtual void setRemoteHost(const QString& host) = 0;
    virtual QString remoteHost() const = 0;
    virtual void setRemotePort(quint16 port) = 0;
    virtual quint16 remotePort() const = 0;

    // Starts connecting and returns at once.
    virtual MaybeError Connect() = 0;
    virtual int State() const = 0;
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
};

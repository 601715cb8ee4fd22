#pragma once
#include "MaybeError.h"
#include "base/Signal.h"

#include <cstdint>
#include <string>

namespace quellmoor::platform {

// The TCP client the sync talks through (the window's Winsock1). Its events come from the
// thread's event loop, never from inside a call made on it.
class Connection {
public:
    enum class Phase {
        Closed,
        Connecting, // looking the name up, or waiting for the handshake
        Connected,
        PeerClosed, // what the peer sent stays readable until Close
        Failed,
    };

    virtual ~Connection() = default;
    virtual void setRemoteHost(const std::string& host) = 0;
    virtual std::string remoteHost() const = 0;
    virtual void setRemotePort(std::uint16_t port) = 0;
    virtual std::uint16_t remotePort() const = 0;
    // Starts connecting and returns at once.
    virtual MaybeError Connect() = 0;
    virtual Phase State() const = 0;
    // Everything received so far, byte for byte; the data is taken out.
    virtual std::string GetData() = 0;
    // Ends the connection or the attempt; no event follows it.
    virtual void Close() = 0;

    // The host's address is known (at once for an address, after the lookup for a name) and
    // connecting to it has begun: from here on the attempt costs one round trip.
    base::Signal<> hostFound;
    base::Signal<> connectionUp;
    base::Signal<std::int64_t> dataArrival; // the bytes received in all, not yet taken
    base::Signal<> closedByPeer;
    // The attempt has failed for good (the name names no host, every address refused or could
    // not be reached); the reason gives the system's words, as UTF-8. Never emitted from inside
    // Connect().
    base::Signal<const std::string&> failed;
};

} // namespace quellmoor::platform

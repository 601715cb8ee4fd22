#pragma once

#include "EventLoop.h"

#include "platform/Connection.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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
public:
    TcpConnection(EventLoop& loop, std::int64_t readLimit);
    ~TcpConnection() override;
    TcpConnection(const TcpConnection&) = delete;
    TcpConnection& operator=(const TcpConnection&) = delete;

    void setRemoteHost(const std::string& host) override { host_ = host; }
    std::string remoteHost() const override { return host_; }
    void setRemotePort(std::uint16_t port) override { port_ = port; }
    std::uint16_t remotePort() const override { return port_; }

    MaybeError Connect() override;
    Phase State() const override { return phase_; }
    std::string GetData() override;
    void Close() override;

    struct Address;
    struct Lookup;

private:
    void startLookup();
    void onLookupDone();
    void startConnecting(std::vector<Address> addresses);
    void connectToNextAddress();
    void fail(std::string reason);
    void onFailureDue();
    void onWritable();
    void onReadable();
    void closeSocket();
    void release();

    EventLoop& loop_;
    std::string host_;
    std::uint16_t port_ = 0;
    std::int64_t readLimit_;
    Phase phase_ = Phase::Closed;
    // Counts attempts, so that a handler that closed or restarted the connection is noticed
    // by the code that emitted to it.
    std::uint64_t attempt_ = 0;

    std::shared_ptr<Lookup> lookup_;
    std::unique_ptr<EventLoop::Watch> lookupWatch_;
    std::vector<Address> addresses_;
    std::size_t nextAddress_ = 0;
    // The errno of the last address that could not be reached.
    int lastError_ = 0;

    // A failure is told from the event loop, once the caller's Connect() has returned.
    std::unique_ptr<SingleShotTimer> failureNotice_;
    base::Subscription failureDue_;
    std::string failure_;

    int socket_ = -1;
    std::unique_ptr<EventLoop::Watch> readWatch_;
    std::unique_ptr<EventLoop::Watch> writeWatch_;
    std::string received_;
    bool streamEnded_ = false;
};

} // namespace quellmoor::platform

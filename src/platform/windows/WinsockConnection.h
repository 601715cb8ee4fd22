#pragma once

#include "MessageLoop.h"

#include "platform/Connection.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quellmoor::platform::windows {

// The Daytime client over a non-blocking Winsock socket whose events (FD_CONNECT, FD_READ,
// FD_CLOSE) come as messages to the thread's message loop. An address is used as it stands;
// a name is looked up on a thread of its own, so the loop (and with it the window) keeps
// running meanwhile. Each address the lookup gives, IPv4 or IPv6, is tried in turn until one
// takes the connection. The events and their order are those of every Connection: the host
// found, the connection up, data arrived, then closed by the peer or failed, with Windows'
// own words.
//
// Each Connect() starts a fresh attempt and Close() ends the old one, so nothing of an
// earlier attempt (a late lookup, a late byte) can reach the sync.
//
// At most readLimit bytes are read ahead: a peer that keeps sending is not read further until
// GetData() takes what has come.
class WinsockConnection : public Connection {
public:
    WinsockConnection(MessageLoop& loop, std::int64_t readLimit);
    ~WinsockConnection() override;
    WinsockConnection(const WinsockConnection&) = delete;
    WinsockConnection& operator=(const WinsockConnection&) = delete;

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
    void onSocketEvent(long event, int error);
    void onConnectDone(int error);
    void readAvailable();
    void closeSocket();
    void release();

    MessageLoop& loop_;
    // WSAStartup's error, 0 once Winsock is ready for this connection.
    int startupError_ = 0;
    std::string host_;
    std::uint16_t port_ = 0;
    std::int64_t readLimit_;
    Phase phase_ = Phase::Closed;
    // Counts attempts, so that a handler that closed or restarted the connection is noticed
    // by the code that emitted to it.
    std::uint64_t attempt_ = 0;

    std::shared_ptr<Lookup> lookup_;
    std::unique_ptr<MessageLoop::Notice> lookupDone_;
    std::vector<Address> addresses_;
    std::size_t nextAddress_ = 0;
    // The Winsock error of the last address that could not be reached.
    int lastError_ = 0;

    // A failure is told from the message loop, once the caller's Connect() has returned.
    std::unique_ptr<SingleShotTimer> failureNotice_;
    base::Subscription failureDue_;
    std::string failure_;

    std::uintptr_t socket_;
    std::unique_ptr<MessageLoop::SocketWatch> watch_;
    // Reading on after GetData() made room, and a connect() that succeeded at once (that
    // socket's alone): told from the loop, never inside the call.
    std::unique_ptr<MessageLoop::Notice> readAgain_;
    std::unique_ptr<MessageLoop::Notice> connectedAtOnce_;
    std::string received_;
    bool streamEnded_ = false;
};

} // namespace quellmoor::platform::windows

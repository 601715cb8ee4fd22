#include "WinsockConnection.h"

#include "SystemErrorText.h"
#include "WideText.h"

#include "base/Translate.h"
#include "platform/PlatformTexts.h"
#include "platform/VisibleTextUtf8.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace quellmoor::platform::windows {

struct WinsockConnection::Address {
    sockaddr_storage storage{};
    int length = 0;
};

// What a lookup thread and its connection share. The connection may end the attempt (or be
// gone) before the thread is done: it then only marks the lookup abandoned, and the thread
// drops its result.
struct WinsockConnection::Lookup {
    std::mutex mutex;
    bool abandoned = false;
    std::vector<Address> addresses;
    std::string error;
    std::function<void()> notifyDone;
};

namespace {
using Address = WinsockConnection::Address;

// The addresses of a host, or Windows' words for why it has none.
struct Resolved {
    std::vector<Address> addresses;
    std::string error;
};

Resolved resolve(const std::string& host, std::uint16_t port, int flags) {
    ADDRINFOW hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = flags | AI_NUMERICSERV;
    ADDRINFOW* found = nullptr;
    Resolved resolved;
    const std::wstring name = wideFromUtf8(host);
    const std::wstring service = std::to_wstring(port);
    const int code = GetAddrInfoW(name.c_str(), service.c_str(), &hints, &found);
    if (code != 0) {
        resolved.error = systemErrorText(unsigned(code));
        return resolved;
    }
    for (const ADDRINFOW* entry = found; entry; entry = entry->ai_next) {
        if (entry->ai_addrlen > sizeof(sockaddr_storage))
            continue;
        Address address;
        std::memcpy(&address.storage, entry->ai_addr, entry->ai_addrlen);
        address.length = int(entry->ai_addrlen);
        resolved.addresses.push_back(address);
    }
    FreeAddrInfoW(found);
    return resolved;
}

// White space as a person sees it: the ASCII controls of spacing and the Unicode separators.
bool isSpace(char32_t code) {
    switch (code) {
    case 0x20:
    case 0x85:
    case 0xa0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202f:
    case 0x205f:
    case 0x3000:
        return true;
    default:
        return (code >= 0x09 && code <= 0x0d) || (code >= 0x2000 && code <= 0x200a);
    }
}

// A name of nothing but white space names no host at all.
bool isBlank(const std::string& text) {
    for (std::size_t at = 0; at < text.size();) {
        const auto decoded = VisibleText::utf8::decodeAt(text, at);
        if (decoded.length == 0 || !isSpace(decoded.code))
            return false;
        at += decoded.length;
    }
    return true;
}

void lookUp(const std::shared_ptr<WinsockConnection::Lookup>& lookup, const std::string& host,
            std::uint16_t port) {
    Resolved resolved = resolve(host, port, 0);
    const std::lock_guard<std::mutex> guard(lookup->mutex);
    if (lookup->abandoned)
        return;
    lookup->addresses = std::move(resolved.addresses);
    lookup->error = std::move(resolved.error);
    lookup->notifyDone();
}

constexpr long SocketEvents = FD_CONNECT | FD_READ | FD_CLOSE;
} // namespace

WinsockConnection::WinsockConnection(MessageLoop& loop, std::int64_t readLimit)
    : loop_(loop), readLimit_(readLimit), failureNotice_(loop.makeTimer()),
      socket_(INVALID_SOCKET) {
    WSADATA data;
    startupError_ = WSAStartup(MAKEWORD(2, 2), &data);
    failureDue_ = failureNotice_->timeout.connect([this] { onFailureDue(); });
    readAgain_ = loop.makeNotice([this] { readAvailable(); });
}

WinsockConnection::~WinsockConnection() {
    release();
    if (startupError_ == 0)
        WSACleanup();
}

MaybeError WinsockConnection::Connect() {
    release();
    if (isBlank(host_))
        return std::string(base::tr(PlatformTexts::NoRemoteHost));

    phase_ = Phase::Connecting;
    if (startupError_ != 0) {
        fail(systemErrorText(unsigned(startupError_)));
        return std::nullopt;
    }
    // A NUL would cut the name short for the resolver: such a name names no host.
    if (host_.find('\0') != std::string::npos) {
        fail(std::string(base::tr(PlatformTexts::HostNameWithNul)));
        return std::nullopt;
    }
    Resolved numeric = resolve(host_, port_, AI_NUMERICHOST);
    if (numeric.addresses.empty())
        startLookup();
    else
        startConnecting(std::move(numeric.addresses));
    return std::nullopt;
}

std::string WinsockConnection::GetData() {
    std::string data = std::exchange(received_, std::string());
    // Winsock tells of more data only after the next recv(): a peer that was held back by the
    // read-ahead cap is read again from the loop.
    if (watch_ && phase_ == Phase::Connected && !streamEnded_)
        readAgain_->poster()();
    return data;
}

void WinsockConnection::Close() {
    release();
}

void WinsockConnection::startLookup() {
    auto lookup = std::make_shared<Lookup>();
    lookupDone_ = loop_.makeNotice([this] { onLookupDone(); });
    lookup->notifyDone = lookupDone_->poster();
    try {
        std::thread(lookUp, lookup, host_, port_).detach();
    } catch (const std::system_error& error) {
        lookupDone_.reset();
        fail(error.code().message());
        return;
    }
    lookup_ = lookup;
}

void WinsockConnection::onLookupDone() {
    std::vector<Address> addresses;
    std::string error;
    {
        const std::lock_guard<std::mutex> guard(lookup_->mutex);
        addresses = std::move(lookup_->addresses);
        error = std::move(lookup_->error);
    }
    lookupDone_.reset();
    lookup_.reset();
    if (addresses.empty()) {
        fail(error.empty() ? std::string(base::tr(PlatformTexts::NoAddress)) : std::move(error));
        return;
    }
    startConnecting(std::move(addresses));
}

void WinsockConnection::startConnecting(std::vector<Address> addresses) {
    addresses_ = std::move(addresses);
    nextAddress_ = 0;
    lastError_ = 0;
    const std::uint64_t attempt = attempt_;
    hostFound();
    if (attempt == attempt_)
        connectToNextAddress();
}

void WinsockConnection::connectToNextAddress() {
    closeSocket();
    while (nextAddress_ < addresses_.size()) {
        const Address& address = addresses_[nextAddress_++];
        const SOCKET opened = ::socket(address.storage.ss_family, SOCK_STREAM, IPPROTO_TCP);
        if (opened == INVALID_SOCKET) {
            lastError_ = WSAGetLastError();
            continue;
        }
        socket_ = opened;
        // The watch makes the socket non-blocking before connect() is called.
        MessageLoop::Watched watched = loop_.watchSocket(
            socket_, SocketEvents, [this](long event, int error) { onSocketEvent(event, error); });
        if (!watched.watch) {
            lastError_ = watched.error;
            closeSocket();
            continue;
        }
        watch_ = std::move(watched.watch);
        const auto* peer = reinterpret_cast<const sockaddr*>(&address.storage);
        if (::connect(opened, peer, address.length) == 0) {
            connectedAtOnce_ = loop_.makeNotice([this] { onConnectDone(0); });
            connectedAtOnce_->poster()();
            return;
        }
        const int error = WSAGetLastError();
        if (error == WSAEWOULDBLOCK)
            return;
        lastError_ = error;
        closeSocket();
    }
    fail(systemErrorText(unsigned(lastError_ != 0 ? lastError_ : WSAECONNREFUSED)));
}

// Told once the caller's Connect() has returned, and only if the attempt is still the same:
// ending the attempt stops the notice.
void WinsockConnection::fail(std::string reason) {
    phase_ = Phase::Failed;
    failure_ = std::move(reason);
    failureNotice_->start(std::chrono::milliseconds(0));
}

void WinsockConnection::onFailureDue() {
    const std::string reason = std::exchange(failure_, std::string());
    failed(reason);
}

void WinsockConnection::onSocketEvent(long event, int error) {
    if (event == FD_CONNECT)
        onConnectDone(error);
    else if (event == FD_READ || event == FD_CLOSE)
        readAvailable();
}

void WinsockConnection::onConnectDone(int error) {
    if (phase_ != Phase::Connecting || !watch_)
        return;
    if (error != 0) {
        lastError_ = error;
        connectToNextAddress();
        return;
    }
    phase_ = Phase::Connected;
    connectionUp();
}

// Reads what has come, up to the cap, then tells of it; an end of stream (or a reset) found
// on the way is told after the data, once. FD_CLOSE comes while data may still be unread, so
// the end is learnt only from recv() itself.
void WinsockConnection::readAvailable() {
    if (phase_ != Phase::Connected || streamEnded_)
        return;
    bool ended = false;
    bool arrived = false;
    while (std::int64_t(received_.size()) < readLimit_) {
        char chunk[4096];
        const auto room =
            int(std::min<std::int64_t>(sizeof chunk, readLimit_ - std::int64_t(received_.size())));
        const int count = ::recv(SOCKET(socket_), chunk, room, 0);
        if (count > 0) {
            received_.append(chunk, std::size_t(count));
            arrived = true;
            continue;
        }
        const int error = count == 0 ? 0 : WSAGetLastError();
        if (error == WSAEINTR)
            continue;
        ended = error != WSAEWOULDBLOCK;
        break;
    }
    // Set before anyone hears of the data: a handler that takes it, or runs the message loop,
    // must not see the end twice.
    streamEnded_ = ended;

    const std::uint64_t attempt = attempt_;
    if (arrived)
        dataArrival(std::int64_t(received_.size()));
    if (!ended || attempt != attempt_)
        return;
    phase_ = Phase::PeerClosed;
    closedByPeer();
}

// Closing the socket ends the connection or the attempt at once; the watch goes first, so
// that no event of it is delivered afterwards.
void WinsockConnection::closeSocket() {
    connectedAtOnce_.reset();
    watch_.reset();
    if (socket_ != INVALID_SOCKET)
        ::closesocket(SOCKET(socket_));
    socket_ = INVALID_SOCKET;
}

void WinsockConnection::release() {
    ++attempt_;
    if (lookup_) {
        const std::lock_guard<std::mutex> guard(lookup_->mutex);
        lookup_->abandoned = true;
    }
    lookup_.reset();
    lookupDone_.reset();
    failureNotice_->stop();
    failure_.clear();
    closeSocket();
    addresses_.clear();
    nextAddress_ = 0;
    received_.clear();
    streamEnded_ = false;
    phase_ = Phase::Closed;
}

} // namespace quellmoor::platform::windows

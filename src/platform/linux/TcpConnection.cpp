#include "TcpConnection.h"

#include "base/Translate.h"
#include "platform/PlatformTexts.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include <netdb.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quellmoor::platform {

struct TcpConnection::Address {
    sockaddr_storage storage{};
    socklen_t length = 0;
};

// What a lookup thread and its connection share. The connection may end the attempt (or be
// gone) before the thread is done: it then only marks the lookup abandoned, and the thread
// drops its result. The wake-up descriptor lives as long as either side holds the lookup.
struct TcpConnection::Lookup {
    std::mutex mutex;
    bool abandoned = false;
    std::vector<Address> addresses;
    std::string error;
    int wakeUp = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);

    ~Lookup() {
        if (wakeUp >= 0)
            ::close(wakeUp);
    }
};

namespace {
using Address = TcpConnection::Address;

// The addresses of a host, or the resolver's words for why it has none.
struct Resolved {
    std::vector<Address> addresses;
    std::string error;
};

Resolved resolve(const std::string& host, std::uint16_t port, int flags) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = flags | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    Resolved resolved;
    const int code = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (code != 0) {
        resolved.error = code == EAI_SYSTEM ? std::strerror(errno) : ::gai_strerror(code);
        return resolved;
    }
    for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
        if (entry->ai_addrlen > sizeof(sockaddr_storage))
            continue;
        Address address;
        std::memcpy(&address.storage, entry->ai_addr, entry->ai_addrlen);
        address.length = entry->ai_addrlen;
        resolved.addresses.push_back(address);
    }
    ::freeaddrinfo(found);
    return resolved;
}

// The code point at `at` and the bytes it takes, or nothing for a broken sequence.
std::optional<std::pair<char32_t, std::size_t>> decodeAt(const std::string& text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80)
        return std::pair{char32_t(lead), std::size_t(1)};
    const std::size_t length = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 0;
    if (length == 0 || lead >= 0xf8 || at + length > text.size())
        return std::nullopt;
    char32_t code = lead & (0x7f >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xc0) != 0x80)
            return std::nullopt;
        code = (code << 6) | (next & 0x3f);
    }
    return std::pair{code, length};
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
        const auto decoded = decodeAt(text, at);
        if (!decoded || !isSpace(decoded->first))
            return false;
        at += decoded->second;
    }
    return true;
}

void lookUp(const std::shared_ptr<TcpConnection::Lookup>& lookup, const std::string& host,
            std::uint16_t port) {
    Resolved resolved = resolve(host, port, 0);
    const std::lock_guard<std::mutex> guard(lookup->mutex);
    if (lookup->abandoned)
        return;
    lookup->addresses = std::move(resolved.addresses);
    lookup->error = std::move(resolved.error);
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(lookup->wakeUp, &one, sizeof one);
}
} // namespace

TcpConnection::TcpConnection(EventLoop& loop, std::int64_t readLimit)
    : loop_(loop), readLimit_(readLimit), failureNotice_(loop.makeTimer()) {
    failureDue_ = failureNotice_->timeout.connect([this] { onFailureDue(); });
}

TcpConnection::~TcpConnection() {
    release();
}

MaybeError TcpConnection::Connect() {
    release();
    if (isBlank(host_))
        return std::string(base::tr(PlatformTexts::NoRemoteHost));

    phase_ = Phase::Connecting;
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

std::string TcpConnection::GetData() {
    std::string data = std::exchange(received_, std::string());
    // Room again for a peer that was held back by the read-ahead cap.
    if (readWatch_ && phase_ == Phase::Connected && !streamEnded_)
        readWatch_->setEnabled(true);
    return data;
}

void TcpConnection::Close() {
    release();
}

void TcpConnection::startLookup() {
    auto lookup = std::make_shared<Lookup>();
    if (lookup->wakeUp < 0) {
        fail(std::strerror(errno));
        return;
    }
    try {
        std::thread(lookUp, lookup, host_, port_).detach();
    } catch (const std::system_error& error) {
        fail(error.code().message());
        return;
    }
    lookup_ = lookup;
    lookupWatch_ =
        loop_.watch(lookup->wakeUp, EventLoop::Readiness::Readable, [this] { onLookupDone(); });
}

void TcpConnection::onLookupDone() {
    std::vector<Address> addresses;
    std::string error;
    {
        const std::lock_guard<std::mutex> guard(lookup_->mutex);
        addresses = std::move(lookup_->addresses);
        error = std::move(lookup_->error);
    }
    lookupWatch_.reset();
    lookup_.reset();
    if (addresses.empty()) {
        fail(error.empty() ? std::string(base::tr(PlatformTexts::NoAddress)) : std::move(error));
        return;
    }
    startConnecting(std::move(addresses));
}

void TcpConnection::startConnecting(std::vector<Address> addresses) {
    addresses_ = std::move(addresses);
    nextAddress_ = 0;
    lastError_ = 0;
    const std::uint64_t attempt = attempt_;
    hostFound();
    if (attempt == attempt_)
        connectToNextAddress();
}

void TcpConnection::connectToNextAddress() {
    closeSocket();
    while (nextAddress_ < addresses_.size()) {
        const Address& address = addresses_[nextAddress_++];
        socket_ =
            ::socket(address.storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (socket_ < 0) {
            lastError_ = errno;
            continue;
        }
        const auto* peer = reinterpret_cast<const sockaddr*>(&address.storage);
        if (::connect(socket_, peer, address.length) == 0 || errno == EINPROGRESS) {
            // Whether it is up is learnt when the socket turns writable, also when connect()
            // has already succeeded, so that connectionUp never comes from inside Connect().
            writeWatch_ =
                loop_.watch(socket_, EventLoop::Readiness::Writable, [this] { onWritable(); });
            return;
        }
        lastError_ = errno;
        closeSocket();
    }
    fail(std::strerror(lastError_ != 0 ? lastError_ : ECONNREFUSED));
}

// Told once the caller's Connect() has returned, and only if the attempt is still the same:
// ending the attempt stops the notice.
void TcpConnection::fail(std::string reason) {
    phase_ = Phase::Failed;
    failure_ = std::move(reason);
    failureNotice_->start(std::chrono::milliseconds(0));
}

void TcpConnection::onFailureDue() {
    const std::string reason = std::exchange(failure_, std::string());
    failed(reason);
}

void TcpConnection::onWritable() {
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(socket_, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        error = errno;
    if (error != 0) {
        lastError_ = error;
        connectToNextAddress();
        return;
    }
    // Each watch is made only when it is wanted: every change of the event loop's watch list
    // costs the loop a wake-up.
    writeWatch_->setEnabled(false);
    readWatch_ = loop_.watch(socket_, EventLoop::Readiness::Readable, [this] { onReadable(); });
    phase_ = Phase::Connected;
    connectionUp();
}

// Reads what has come, up to the cap, then tells of it; an end of stream (or a reset) found
// on the way is told after the data, once.
void TcpConnection::onReadable() {
    bool ended = false;
    bool arrived = false;
    while (std::int64_t(received_.size()) < readLimit_) {
        char chunk[4096];
        const auto room = std::size_t(
            std::min<std::int64_t>(sizeof chunk, readLimit_ - std::int64_t(received_.size())));
        const ssize_t count = ::read(socket_, chunk, room);
        if (count > 0) {
            received_.append(chunk, count);
            arrived = true;
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        ended = count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        break;
    }
    // Set before anyone hears of the data: a handler that takes it, or runs the event loop,
    // must not see the end twice.
    streamEnded_ = ended;
    if (std::int64_t(received_.size()) >= readLimit_ || ended)
        readWatch_->setEnabled(false);

    const std::uint64_t attempt = attempt_;
    if (arrived)
        dataArrival(std::int64_t(received_.size()));
    if (!ended || attempt != attempt_)
        return;
    phase_ = Phase::PeerClosed;
    closedByPeer();
}

// Closing the descriptor ends the connection or the attempt at once.
void TcpConnection::closeSocket() {
    readWatch_.reset();
    writeWatch_.reset();
    if (socket_ >= 0)
        ::close(socket_);
    socket_ = -1;
}

void TcpConnection::release() {
    ++attempt_;
    if (lookup_) {
        const std::lock_guard<std::mutex> guard(lookup_->mutex);
        lookup_->abandoned = true;
    }
    lookup_.reset();
    lookupWatch_.reset();
    failureNotice_->stop();
    failure_.clear();
    closeSocket();
    addresses_.clear();
    nextAddress_ = 0;
    received_.clear();
    streamEnded_ = false;
    phase_ = Phase::Closed;
}

} // namespace quellmoor::platform

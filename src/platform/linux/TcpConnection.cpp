#include "TcpConnection.h"

#include "base/QtTextBridge.h"
#include "base/Translate.h"
#include "platform/PlatformTexts.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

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

Resolved resolve(const std::string& host, quint16 port, int flags) {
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

// A notifier may be in the middle of emitting, so it is switched off at once and deleted
// later.
void dropNotifier(QSocketNotifier*& notifier) {
    if (!notifier)
        return;
    notifier->setEnabled(false);
    notifier->disconnect();
    notifier->deleteLater();
    notifier = nullptr;
}

void lookUp(const std::shared_ptr<TcpConnection::Lookup>& lookup, const std::string& host,
            quint16 port) {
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

TcpConnection::TcpConnection(qint64 readLimit, QObject* parent)
    : Connection(parent), readLimit_(readLimit) {}

TcpConnection::~TcpConnection() {
    release();
}

MaybeError TcpConnection::Connect() {
    release();
    if (host_.trimmed().isEmpty())
        return std::string(base::tr(PlatformTexts::NoRemoteHost));

    phase_ = Phase::Connecting;
    // A NUL would cut the name short for the resolver: such a name names no host.
    if (host_.contains(QChar(0))) {
        fail(base::fromUtf8(base::tr(PlatformTexts::HostNameWithNul)));
        return std::nullopt;
    }
    Resolved numeric = resolve(host_.toStdString(), port_, AI_NUMERICHOST);
    if (numeric.addresses.empty())
        startLookup();
    else
        startConnecting(std::move(numeric.addresses));
    return std::nullopt;
}

QString TcpConnection::GetData() {
    const QString data = QString::fromLatin1(received_);
    received_.clear();
    // Room again for a peer that was held back by the read-ahead cap.
    if (readNotifier_ && phase_ == Phase::Connected && !streamEnded_)
        readNotifier_->setEnabled(true);
    return data;
}

void TcpConnection::Close() {
    release();
}

void TcpConnection::startLookup() {
    auto lookup = std::make_shared<Lookup>();
    if (lookup->wakeUp < 0) {
        fail(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    try {
        std::thread(lookUp, lookup, host_.toStdString(), port_).detach();
    } catch (const std::system_error& error) {
        fail(QString::fromLocal8Bit(error.code().message().c_str()));
        return;
    }
    lookup_ = lookup;
    lookupNotifier_ = new QSocketNotifier(lookup->wakeUp, QSocketNotifier::Read, this);
    connect(lookupNotifier_, &QSocketNotifier::activated, this, &TcpConnection::onLookupDone);
}

void TcpConnection::onLookupDone() {
    std::vector<Address> addresses;
    std::string error;
    {
        const std::lock_guard<std::mutex> guard(lookup_->mutex);
        addresses = std::move(lookup_->addresses);
        error = std::move(lookup_->error);
    }
    dropNotifier(lookupNotifier_);
    lookup_.reset();
    if (addresses.empty()) {
        fail(error.empty() ? base::fromUtf8(base::tr(PlatformTexts::NoAddress))
                           : QString::fromStdString(error));
        return;
    }
    startConnecting(std::move(addresses));
}

void TcpConnection::startConnecting(std::vector<Address> addresses) {
    addresses_ = std::move(addresses);
    nextAddress_ = 0;
    lastError_ = 0;
    const quint64 attempt = attempt_;
    emit hostFound();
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
            watchSocket();
            return;
        }
        lastError_ = errno;
        closeSocket();
    }
    fail(QString::fromLocal8Bit(std::strerror(lastError_ != 0 ? lastError_ : ECONNREFUSED)));
}

// Told once the caller's Connect() has returned, and only if the attempt is still the same.
void TcpConnection::fail(const QString& reason) {
    phase_ = Phase::Failed;
    const quint64 attempt = attempt_;
    QMetaObject::invokeMethod(
        this,
        [this, attempt, reason] {
            if (attempt == attempt_)
                emit failed(reason);
        },
        Qt::QueuedConnection);
}

// Each notifier is made only when it is wanted: every change of the event loop's watch list
// costs the loop a wake-up.
void TcpConnection::watchSocket() {
    writeNotifier_ = new QSocketNotifier(socket_, QSocketNotifier::Write, this);
    connect(writeNotifier_, &QSocketNotifier::activated, this, &TcpConnection::onWritable);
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
    writeNotifier_->setEnabled(false);
    readNotifier_ = new QSocketNotifier(socket_, QSocketNotifier::Read, this);
    connect(readNotifier_, &QSocketNotifier::activated, this, &TcpConnection::onReadable);
    phase_ = Phase::Connected;
    emit connectionUp();
}

// Reads what has come, up to the cap, then tells of it; an end of stream (or a reset) found
// on the way is told after the data, once.
void TcpConnection::onReadable() {
    bool ended = false;
    bool arrived = false;
    while (received_.size() < readLimit_) {
        char chunk[4096];
        const auto room =
            std::size_t(std::min<qint64>(sizeof chunk, readLimit_ - received_.size()));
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
    if (received_.size() >= readLimit_ || ended)
        readNotifier_->setEnabled(false);

    const quint64 attempt = attempt_;
    if (arrived)
        emit dataArrival(received_.size());
    if (!ended || attempt != attempt_)
        return;
    phase_ = Phase::PeerClosed;
    emit closedByPeer();
}

// Closing the descriptor ends the connection or the attempt at once.
void TcpConnection::closeSocket() {
    dropNotifier(readNotifier_);
    dropNotifier(writeNotifier_);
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
    dropNotifier(lookupNotifier_);
    closeSocket();
    addresses_.clear();
    nextAddress_ = 0;
    received_.clear();
    streamEnded_ = false;
    phase_ = Phase::Closed;
}

} // namespace quellmoor::platform

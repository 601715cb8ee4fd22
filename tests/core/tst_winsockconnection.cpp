/*
 * Drives a real connection against sockets on the loopback addresses and checks the order of its
 * events. A Rig owns Winsock, the loop and the connection, and writes down each event as it comes;
 * a Server answers from a thread of its own. A case builds the Rig first, since the sockets need
 * Winsock started, then the server, calls connectTo() and run(), and compares what was recorded.
 * The run ends when the peer closes, when the connection fails, or when the guard fires.
 */
#include "platform/windows/WinsockConnection.h"

#include "platform/PlatformTexts.h"
#include "platform/windows/SystemErrorText.h"

#include <doctest/doctest.h>

#include <winsock2.h>
#include <ws2tcpip.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using quellmoor::base::Subscriptions;
using quellmoor::platform::Connection;
using quellmoor::platform::SingleShotTimer;
using quellmoor::platform::windows::MessageLoop;
using quellmoor::platform::windows::systemErrorText;
using quellmoor::platform::windows::WinsockConnection;
using std::chrono::milliseconds;

namespace {
// 65536 bytes, far more than any reply sent here, so the cap matters only in the case that sets
// its own.
constexpr std::int64_t ReadLimit = 1 << 16;

// WSAStartup and WSACleanup are counted by Windows, so each object must undo exactly the one start
// it made.
struct Winsock {
    Winsock() { REQUIRE(WSAStartup(MAKEWORD(2, 2), &data) == 0); }
    ~Winsock() { WSACleanup(); }
    WSADATA data;
};

// A socket bound to a free port of a loopback address; listening only when asked, so that a
// connection to it is refused otherwise.
struct BoundSocket {
    BoundSocket(int family, bool listening) {
        handle = ::socket(family, SOCK_STREAM, IPPROTO_TCP);
        REQUIRE(handle != INVALID_SOCKET);
        // The zeroed address leaves the port at 0, which asks bind for any free port; getsockname
        // below then tells which one was given.
        sockaddr_storage address{};
        int length = 0;
        if (family == AF_INET6) {
            auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
            v6->sin6_family = AF_INET6;
            v6->sin6_addr = in6addr_loopback;
            length = sizeof *v6;
        } else {
            auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
            v4->sin_family = AF_INET;
            v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            length = sizeof *v4;
        }
        REQUIRE(::bind(handle, reinterpret_cast<sockaddr*>(&address), length) == 0);
        // Without listen the port stays taken by this socket, so no other program can answer on it
        // while connections are refused.
        if (listening)
            REQUIRE(::listen(handle, 1) == 0);
        // length goes in as the size bind was given and comes back as the size of the address
        // found.
        REQUIRE(::getsockname(handle, reinterpret_cast<sockaddr*>(&address), &length) == 0);
        port = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                                        : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    }
    ~BoundSocket() { ::closesocket(handle); }
    BoundSocket(const BoundSocket&) = delete;
    BoundSocket& operator=(const BoundSocket&) = delete;

    SOCKET handle = INVALID_SOCKET;
    std::uint16_t port = 0;
};

// A server that takes one connection, sends each piece in turn, a moment apart, and closes.
// It gives up when no client comes, so that a test never waits on it for ever.
class Server {
public:
    // The socket already listens when the thread starts, so a client may connect as soon as the
    // constructor returns, even before accept is called.
    Server(int family, std::vector<std::string> pieces) : listener_(family, true) {
        thread_ = std::thread([this, pieces = std::move(pieces)] { serve(pieces); });
    }
    // The thread uses listener_, and members are destroyed only after this body, so the join keeps
    // the socket open until the thread is done. It can take up to 20 seconds when no client has
    // come.
    ~Server() { thread_.join(); }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    std::uint16_t port() const { return listener_.port; }

private:
    void serve(const std::vector<std::string>& pieces) {
        fd_set ready;
        FD_ZERO(&ready);
        FD_SET(listener_.handle, &ready);
        timeval wait{20, 0};
        // Winsock ignores the first argument of select. A result of 0 is the timeout and a
        // negative one an error; both end the thread quietly.
        if (::select(0, &ready, nullptr, nullptr, &wait) != 1)
            return;
        const SOCKET client = ::accept(listener_.handle, nullptr, nullptr);
        if (client == INVALID_SOCKET)
            return;
        for (const std::string& piece : pieces) {
            ::send(client, piece.data(), int(piece.size()), 0);
            // The pause also follows the last piece, so the close does not come right behind the
            // data.
            Sleep(30);
        }
        ::shutdown(client, SD_SEND);
        ::closesocket(client);
    }

    BoundSocket listener_;
    std::thread thread_;
};

// A connection with its events written down in order; the data is taken as it arrives. The
// loop runs until the connection ends, or a guard ends the run, which fails the test.
struct Rig {
    explicit Rig(std::int64_t readLimit = ReadLimit)
        : connection(loop, readLimit), guard(loop.makeTimer()) {
        // Subscriptions are declared after the connection and the guard, so they are destroyed
        // before them, and no handler is called on a Rig that is half gone.
        subscriptions += guard->timeout.connect([this] {
            timedOut = true;
            loop.quit();
        });
        subscriptions += connection.hostFound.connect([this] { events.push_back("host"); });
        subscriptions += connection.connectionUp.connect([this] { events.push_back("up"); });
        subscriptions += connection.dataArrival.connect([this](std::int64_t total) {
            events.push_back("data");
            totals.push_back(total);
            // Taking the data inside the handler makes room for more; the case with a cap of 4
            // relies on it to get past the first 4 bytes.
            received += connection.GetData();
        });
        subscriptions += connection.closedByPeer.connect([this] {
            events.push_back("closed");
            loop.quit();
        });
        subscriptions += connection.failed.connect([this](const std::string& why) {
            events.push_back("failed");
            reason = why;
            loop.quit();
        });
    }
    void connectTo(const std::string& host, std::uint16_t port) {
        connection.setRemoteHost(host);
        connection.setRemotePort(port);
        REQUIRE_FALSE(connection.Connect());
        // A snapshot of what was told before Connect returned, to tell those events from the ones
        // that the loop delivers later.
        eventsInsideConnect = events;
    }
    void run() {
        // Longer than the 20 seconds a Server waits for its client, so the server gives up first.
        guard->start(milliseconds(30000));
        loop.run();
        guard->stop();
        REQUIRE_FALSE(timedOut);
    }
    // The events with each run of "data" as one.
    std::vector<std::string> outline() const {
        std::vector<std::string> result;
        // How often "data" comes depends on how the bytes arrive: host, up, data, data, closed and
        // host, up, data, closed both give the second form.
        for (const std::string& event : events)
            if (result.empty() || event != "data" || result.back() != "data")
                result.push_back(event);
        return result;
    }

    // Declared first, so it is started before the connection is made and cleaned up only after the
    // connection is gone.
    Winsock winsock;
    MessageLoop loop;
    WinsockConnection connection;
    std::unique_ptr<SingleShotTimer> guard;
    Subscriptions subscriptions;
    bool timedOut = false;
    std::vector<std::string> events;
    std::vector<std::string> eventsInsideConnect;
    std::vector<std::int64_t> totals;
    std::string received;
    std::string reason;
};

using Events = std::vector<std::string>;
} // namespace

TEST_CASE("a reply, whole or in pieces, arrives before the peer's close, over IPv4 and IPv6") {
    struct Case {
        const char* name;
        int family;
        const char* host;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"whole, IPv4", AF_INET, "127.0.0.1", {"Sat Dec 19 22:30:00 2026\r\n"}},
        {"in pieces, IPv4", AF_INET, "127.0.0.1", {"Sat Dec 19 ", "22:30", ":00 2026\r\n"}},
        {"whole, IPv6", AF_INET6, "::1", {"Sat Dec 19 22:30:00 2026\r\n"}},
        {"in pieces, IPv6", AF_INET6, "::1", {"Sat Dec", " 19 22:30:00 2026", "\r\n"}},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        Rig rig;
        Server server(c.family, c.pieces);
        rig.connectTo(c.host, server.port());
        rig.run();
        std::string whole;
        for (const std::string& piece : c.pieces)
            whole += piece;
        CHECK(rig.received == whole);
        CHECK(rig.outline() == Events{"host", "up", "data", "closed"});
        // A numeric address needs no lookup, so the host is told inside Connect; "up" has to wait
        // for the loop.
        CHECK(rig.eventsInsideConnect == Events{"host"});
        CHECK(rig.connection.State() == Connection::Phase::PeerClosed);
    }
}

TEST_CASE("a peer that closes at once is told as closed, with no data") {
    Rig rig;
    Server server(AF_INET, {});
    rig.connectTo("127.0.0.1", server.port());
    rig.run();
    CHECK(rig.events == Events{"host", "up", "closed"});
    CHECK(rig.received.empty());
}

TEST_CASE("a refused port fails with Windows' words, once Connect has returned") {
    Rig rig;
    // Bound but not listening; it must live through the run so that the port stays held.
    const BoundSocket notListening(AF_INET, false);
    rig.connectTo("127.0.0.1", notListening.port);
    rig.run();
    CHECK(rig.connection.State() == Connection::Phase::Failed);
    CHECK(rig.eventsInsideConnect == Events{"host"});
    // Connect itself reported no error: the refusal comes from the loop as an event, and no "up"
    // precedes it.
    CHECK(rig.events == Events{"host", "failed"});
    CHECK(rig.reason == systemErrorText(WSAECONNREFUSED));
    CHECK_FALSE(rig.reason.empty());
    CHECK(rig.reason.find_first_of("\r\n") == std::string::npos);
}

TEST_CASE("a name is looked up off the loop, and each of its addresses is tried in turn") {
    // localhost names ::1 as well as 127.0.0.1; only the second listens.
    Rig rig;
    Server server(AF_INET, {"reply\r\n"});
    rig.connectTo("localhost", server.port());
    // Unlike with a numeric address, not even "host" is told before Connect returns.
    CHECK(rig.eventsInsideConnect.empty());
    rig.run();
    CHECK(rig.received == "reply\r\n");
    // Had ::1 been tried first and refused, that would not show: "failed" is absent because
    // another address was left to try.
    CHECK(rig.outline() == Events{"host", "up", "data", "closed"});
}

TEST_CASE("a peer is read no further than the cap until the data is taken") {
    // With a cap of 4, the ten bytes need at least three arrivals, such as 4, 4 and 2.
    Rig rig(4);
    Server server(AF_INET, {"0123456789"});
    rig.connectTo("127.0.0.1", server.port());
    rig.run();
    CHECK(rig.received == "0123456789");
    // A loop over no totals would pass without checking anything.
    REQUIRE_FALSE(rig.totals.empty());
    for (const std::int64_t total : rig.totals)
        CHECK(total <= 4);
    CHECK(rig.events.back() == "closed");
}

TEST_CASE("a host of nothing but blanks is refused by Connect itself") {
    // The last host is U+3000, the ideographic space, in UTF-8.
    for (const char* host : {"", " ", "\t\r\n", "\xe3\x80\x80"}) {
        CAPTURE(host);
        Rig rig;
        rig.connection.setRemoteHost(host);
        // The port is a valid one, so only the host can be the cause of the refusal.
        rig.connection.setRemotePort(13);
        const auto error = rig.connection.Connect();
        REQUIRE(error);
        CHECK(*error == quellmoor::platform::PlatformTexts::NoRemoteHost);
        CHECK(rig.connection.State() == Connection::Phase::Closed);
    }
}

TEST_CASE("after Close from a handler, nothing more of that attempt is told") {
    Rig rig;
    Server server(AF_INET, {"first", "second"});
    // After Close no event of the connection ends the run, so this timer has to.
    std::unique_ptr<SingleShotTimer> end = rig.loop.makeTimer();
    rig.subscriptions += end->timeout.connect([&] { rig.loop.quit(); });
    rig.subscriptions += rig.connection.connectionUp.connect([&] {
        rig.connection.Close();
        // The server sends its second piece about 30 ms after the first and then closes, so 300 ms
        // give the data and the close time to show up if they were still told.
        end->start(milliseconds(300));
    });
    rig.connectTo("127.0.0.1", server.port());
    rig.run();
    CHECK(rig.events == Events{"host", "up"});
    CHECK(rig.connection.State() == Connection::Phase::Closed);
}

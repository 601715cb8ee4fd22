#include "PlainDaytime.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

namespace {
constexpr int Backlog = 128;
// Day number of 1970-01-01, so a time of 86400 s, one whole day later, gives 40588.
constexpr long ModifiedJulianDayOfEpoch = 40587;
constexpr long SecondsPerDay = 86400;

sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// The layout NIST's servers send: the date at 1-based positions 7-15, the time at 16-24.
int daytimeLine(char* buffer, std::size_t size) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    return std::snprintf(buffer, size,
                         "\n%05ld %02d-%02d-%02d %02d:%02d:%02d 00 0 0   0.0 UTC(NIST) * \n",
                         ModifiedJulianDayOfEpoch + long(now / SecondsPerDay), utc.tm_year % 100,
                         utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
}
} // namespace

int PlainDaytime::listenOnLoopback(std::uint16_t* port) {
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0)
        return -1;
    const int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // Port 0 lets the kernel choose; getsockname then overwrites address with the port actually
    // bound.
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, Backlog) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(listener);
        return -1;
    }
    *port = ntohs(address.sin_port);
    // The caller owns the descriptor and must close it; *port is written only on this path.
    return listener;
}

void PlainDaytime::serve(int listener, int stopFd) {
    pollfd watched[2] = {{listener, POLLIN, 0}, {stopFd, POLLIN, 0}};
    for (;;) {
        if (poll(watched, 2, -1) < 0)
            continue;
        // Tested before accepting, so a stop wins over a waiting client. Any event counts, since a
        // closed pipe may report POLLHUP without POLLIN.
        if (watched[1].revents != 0)
            return;
        const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        char line[128];
        const int length = daytimeLine(line, sizeof line);
        if (write(client, line, std::size_t(length)) != length)
            std::perror("write");
        close(client);
    }
}

int PlainDaytime::fetchOnce(std::uint16_t port) {
    const int socketFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socketFd < 0)
        return -1;
    const sockaddr_in address = loopback(port);
    // Stays -1 if the connect fails; a server that closes without sending gives 0.
    int total = -1;
    if (connect(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        char buffer[4096];
        total = 0;
        for (;;) {
            const ssize_t got = read(socketFd, buffer, sizeof buffer);
            // Zero is the server's close and keeps the count; a read error discards it.
            if (got <= 0) {
                if (got < 0)
                    total = -1;
                break;
            }
            total += int(got);
        }
    }
    close(socketFd);
    return total;
}

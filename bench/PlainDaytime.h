#pragma once

// The floor that the program's sync is measured against: a Daytime exchange over plain
// POSIX sockets on loopback, with nothing but the system calls it needs.

#include <cstdint>

namespace PlainDaytime {
// A listening socket on 127.0.0.1 at a port the system picks; -1 on failure.
int listenOnLoopback(std::uint16_t* port);
// Accepts connections and answers each with one NIST-style Daytime line of the current UTC
// time, then closes it; returns when stopFd becomes readable or reaches end of file.
void serve(int listener, int stopFd);
// One client round: connect to 127.0.0.1:port, read until the server closes, close.
// Returns the number of bytes read, or -1 on failure.
int fetchOnce(std::uint16_t port);
} // namespace PlainDaytime

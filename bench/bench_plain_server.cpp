// A Daytime server over plain sockets on 127.0.0.1: prints its port on a line of its own,
// then answers every connection until its standard input reaches end of file.

#include "PlainDaytime.h"

#include <cstdio>
#include <unistd.h>

int main() {
    std::uint16_t port = 0;
    const int listener = PlainDaytime::listenOnLoopback(&port);
    if (listener < 0) {
        std::perror("listen on 127.0.0.1");
        return 2;
    }
    std::printf("%u\n", unsigned(port));
    std::fflush(stdout);
    PlainDaytime::serve(listener, STDIN_FILENO);
    close(listener);
    return 0;
}

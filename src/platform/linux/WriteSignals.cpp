/*
 * Installs an empty handler for a signal, so that the write raising it returns an error to its
 * caller.
 */
#include "WriteSignals.h"

#include <csignal>

namespace quellmoor::platform {

namespace {
void onSignal(int) {}

void letFail(int signal) {
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Restartable calls interrupted by the signal resume.
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}
} // namespace

void letWritesPastTheFileSizeLimitFail() {
    letFail(SIGXFSZ);
}

void letWritesToAClosedPipeFail() {
    letFail(SIGPIPE);
}

} // namespace quellmoor::platform

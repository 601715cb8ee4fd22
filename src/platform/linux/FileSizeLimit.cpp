/*
 * Installs an empty SIGXFSZ handler for the whole process; SA_RESTART lets system calls the signal
 * interrupts resume.
 */
#include "FileSizeLimit.h"

#include <csignal>

namespace {
void onFileSizeLimit(int) {}
} // namespace

void letWritesPastTheFileSizeLimitFail() {
    struct sigaction action {};
    action.sa_handler = onFileSizeLimit;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGXFSZ, &action, nullptr);
}

// Runs a command and writes its peak memory (max RSS, KiB) to a file: the bench's own
// measure of a child's peak is unusable, as the kernel counts into a child's peak the memory
// of the process it was started from (the bench, with Qt loaded, is larger than a small Qt
// process). Started from this small program instead, a child's peak is its own. SIGTERM is
// passed on to the command.
//
// Usage: bench_peak_rss OUTPUT-FILE COMMAND [ARGUMENT...]

#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
volatile pid_t child = -1;

void passOn(int signal) {
    if (child > 0)
        kill(child, signal);
}
} // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return 2;
    std::signal(SIGTERM, passOn);
    child = fork();
    if (child == 0) {
        execv(argv[2], argv + 2);
        _exit(127);
    }
    if (child < 0)
        return 2;
    int status = 0;
    rusage usage{};
    while (wait4(child, &status, 0, &usage) < 0) {
    }
    if (FILE* out = std::fopen(argv[1], "w")) {
        std::fprintf(out, "%ld\n", usage.ru_maxrss);
        std::fclose(out);
    }
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}

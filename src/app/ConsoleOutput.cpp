#include "ConsoleOutput.h"

#include "AppTexts.h"

#include "base/Placeholders.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace quellmoor::app {

namespace {
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}
} // namespace

platform::MaybeError ConsoleOutput::write(std::string_view text) {
    errno = 0;
    const size_t written = std::fwrite(text.data(), 1, text.size(), stdout);
    // A full device or a closed pipe often shows only when the buffer is flushed.
    if (std::fflush(stdout) == 0 && written == text.size())
        return std::nullopt;
    const int error = errno;
    std::clearerr(stdout);
    return std::string(std::strerror(error != 0 ? error : EIO));
}

bool ConsoleOutput::writeOrReport(std::string_view text) {
    const platform::MaybeError error = write(text);
    if (!error)
        return true;
    errorLine(base::fillPlaceholders(CommandLineTexts::OutputFailed, *error, trimmed(text)));
    return false;
}

// Standard error is where a failure is told; there is nowhere left to tell its own failure.
void ConsoleOutput::errorLine(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

} // namespace quellmoor::app

/*
 * Finds the program's folder by cutting the last component off the /proc/self/exe target, and
 * reads the state and home folders from the environment afresh on each call.
 */
#include "ProcessUserFolders.h"

#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace quellmoor::platform {

namespace {
constexpr std::size_t FirstPathCapacity = 256;

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable and an empty one look the same to the caller.
    return value ? std::string(value) : std::string();
}

// The kernel's link names the program's file with every link on the way already followed.
std::string executablePath() {
    std::vector<char> buffer(FirstPathCapacity);
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return {};
        // readlink cuts a long path silently and adds no NUL, so a completely filled buffer may
        // hold only part: 256 bytes read into 256 means another try with 512.
        if (std::size_t(length) < buffer.size())
            return std::string(buffer.data(), std::size_t(length));
        buffer.resize(buffer.size() * 2);
    }
}
} // namespace

std::string ProcessUserFolders::executableFolder() const {
    const std::string path = executablePath();
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    // For "/app" the slash is at 0, and the folder is "/" rather than an empty string.
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string ProcessUserFolders::stateHome() const {
    return variable("XDG_STATE_HOME");
}

std::string ProcessUserFolders::home() const {
    return variable("HOME");
}

} // namespace quellmoor::platform

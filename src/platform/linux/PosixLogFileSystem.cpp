#include "PosixLogFileSystem.h"

#include "SystemError.h"
#include "base/Placeholders.h"
#include "base/Translate.h"
#include "platform/PlatformTexts.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace quellmoor::platform {

namespace {
// A new log file gets the usual rights of a user's file, narrowed by the umask.
constexpr mode_t NewFileMode = 0666;
// The state folders are the user's alone.
constexpr mode_t NewFolderMode = 0700;

LogFileSystem::Kind kindOf(mode_t mode) {
    using Kind = LogFileSystem::Kind;
    if (S_ISREG(mode))
        return Kind::Regular;
    if (S_ISDIR(mode))
        return Kind::Folder;
    if (S_ISLNK(mode))
        return Kind::SymbolicLink;
    if (S_ISFIFO(mode))
        return Kind::NamedPipe;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return Kind::Device;
    if (S_ISSOCK(mode))
        return Kind::Socket;
    return Kind::Other;
}

// A file system that keeps no locks (NFS without its lock daemon, some network and FUSE file
// systems) answers so: the entry then goes in unlocked, as it did before the log took locks,
// rather than not at all.
bool keepsNoLocks(int error) {
    return error == ENOLCK || error == EOPNOTSUPP;
}

LogFileSystem::Kind kindAt(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return LogFileSystem::Kind::Missing;
    return kindOf(info.st_mode);
}
} // namespace

bool PosixLogFileSystem::isOwnWritableFolder(const std::string& path) const {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    return info.st_uid == ::geteuid() &&
           ::faccessat(AT_FDCWD, path.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

MaybeError PosixLogFileSystem::makeFolders(const std::string& path) {
    for (std::size_t end = 1; end <= path.size(); ++end) {
        if (end < path.size() && path[end] != '/')
            continue;
        const std::string prefix = path.substr(0, end);
        if (::mkdir(prefix.c_str(), NewFolderMode) != 0 && errno != EEXIST)
            return systemError(errno);
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return systemError(errno);
    if (!S_ISDIR(info.st_mode))
        return systemError(ENOTDIR);
    return std::nullopt;
}

// Opens name with flags (and mode, for a file it makes) and tells what it opened.
static LogFileSystem::Opened openAndTell(const std::string& name, int flags, mode_t mode = 0) {
    const int fd = ::open(name.c_str(), flags, mode);
    if (fd < 0) {
        const int error = errno;
        return {LogFileSystem::NoHandle, kindAt(name), systemError(error)};
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        return {LogFileSystem::NoHandle, kindAt(name), systemError(error)};
    }
    return {fd, kindOf(info.st_mode), std::nullopt};
}

LogFileSystem::Opened PosixLogFileSystem::openForAppend(const std::string& path) {
    return openAndTell(
        path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
        NewFileMode);
}

LogFileSystem::Opened PosixLogFileSystem::openForReading(const std::string& path) {
    // Without O_NONBLOCK a named pipe would hold the open until some writer came.
    Opened opened = openAndTell(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (opened.handle != NoHandle && opened.kind != Kind::Regular) {
        ::close(opened.handle);
        return {NoHandle, opened.kind, systemError(EINVAL)};
    }
    return opened;
}

LogFileSystem::Read PosixLogFileSystem::read(Handle handle, char* into, std::int64_t size) {
    for (;;) {
        const ssize_t got = ::read(handle, into, size_t(size));
        if (got >= 0)
            return {std::int64_t(got), std::nullopt};
        if (errno != EINTR)
            return {0, systemError(errno)};
    }
}

LogFileSystem::Written PosixLogFileSystem::write(Handle handle, std::string_view bytes,
                                                 std::int64_t from) {
    const std::string_view rest = bytes.substr(std::size_t(from));
    for (;;) {
        const ssize_t written = ::write(handle, rest.data(), rest.size());
        if (written >= 0)
            return {std::int64_t(written), std::nullopt};
        if (errno != EINTR)
            return {0, systemError(errno)};
    }
}

MaybeError PosixLogFileSystem::lockExclusive(Handle handle) {
    for (int waitedMs = 0;; waitedMs += LockRetryMs) {
        if (::flock(handle, LOCK_EX | LOCK_NB) == 0)
            return std::nullopt;
        const int error = errno;
        if (keepsNoLocks(error))
            return std::nullopt;
        if (error != EWOULDBLOCK && error != EINTR)
            return systemError(error);
        if (waitedMs >= LockWaitMs)
            return base::fillPlaceholders(base::tr(PlatformTexts::LogLockHeld), LockWaitMs / 1000);
        std::this_thread::sleep_for(std::chrono::milliseconds(LockRetryMs));
    }
}

LogFileSystem::Length PosixLogFileSystem::length(Handle handle) {
    struct stat info {};
    if (::fstat(handle, &info) != 0)
        return {0, systemError(errno)};
    return {std::int64_t(info.st_size), std::nullopt};
}

MaybeError PosixLogFileSystem::truncate(Handle handle, std::int64_t length) {
    while (::ftruncate(handle, off_t(length)) != 0) {
        if (errno != EINTR)
            return systemError(errno);
    }
    return std::nullopt;
}

MaybeError PosixLogFileSystem::close(Handle handle) {
    // The descriptor is gone whatever close says, so it is never retried.
    if (::close(handle) != 0 && errno != EINTR)
        return systemError(errno);
    return std::nullopt;
}

} // namespace quellmoor::platform

#include "PosixLogFileSystem.h"

#include "platform/PlatformTexts.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <cstring>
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

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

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

LogFileSystem::Kind kindAt(const QByteArray& path) {
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0)
        return LogFileSystem::Kind::Missing;
    return kindOf(info.st_mode);
}
} // namespace

bool PosixLogFileSystem::isOwnWritableFolder(const QString& folder) const {
    const QByteArray path = QFile::encodeName(folder);
    struct stat info {};
    if (::stat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    return info.st_uid == ::geteuid() &&
           ::faccessat(AT_FDCWD, path.constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

MaybeError PosixLogFileSystem::makeFolders(const QString& folder) {
    const QByteArray path = QFile::encodeName(folder);
    for (qsizetype end = 1; end <= path.size(); ++end) {
        if (end < path.size() && path[end] != '/')
            continue;
        const QByteArray prefix = path.left(end);
        if (::mkdir(prefix.constData(), NewFolderMode) != 0 && errno != EEXIST)
            return systemError(errno);
    }
    struct stat info {};
    if (::stat(path.constData(), &info) != 0)
        return systemError(errno);
    if (!S_ISDIR(info.st_mode))
        return systemError(ENOTDIR);
    return std::nullopt;
}

// Opens name with flags (and mode, for a file it makes) and tells what it opened.
static LogFileSystem::Opened openAndTell(const QByteArray& name, int flags, mode_t mode = 0) {
    const int fd = ::open(name.constData(), flags, mode);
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

LogFileSystem::Opened PosixLogFileSystem::openForAppend(const QString& path) {
    return openAndTell(QFile::encodeName(path),
                       O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY |
                           O_CLOEXEC,
                       NewFileMode);
}

LogFileSystem::Opened PosixLogFileSystem::openForReading(const QString& path) {
    // Without O_NONBLOCK a named pipe would hold the open until some writer came.
    Opened opened = openAndTell(QFile::encodeName(path),
                                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (opened.handle != NoHandle && opened.kind != Kind::Regular) {
        ::close(opened.handle);
        return {NoHandle, opened.kind, systemError(EINVAL)};
    }
    return opened;
}

LogFileSystem::Read PosixLogFileSystem::read(Handle handle, char* into, qint64 size) {
    for (;;) {
        const ssize_t got = ::read(handle, into, size_t(size));
        if (got >= 0)
            return {qint64(got), std::nullopt};
        if (errno != EINTR)
            return {0, systemError(errno)};
    }
}

LogFileSystem::Written PosixLogFileSystem::write(Handle handle, const QByteArray& bytes,
                                                 qint64 from) {
    for (;;) {
        const ssize_t written =
            ::write(handle, bytes.constData() + from, size_t(bytes.size() - from));
        if (written >= 0)
            return {qint64(written), std::nullopt};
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
            return QString(PlatformTexts::LogLockHeld).arg(LockWaitMs / 1000);
        std::this_thread::sleep_for(std::chrono::milliseconds(LockRetryMs));
    }
}

LogFileSystem::Length PosixLogFileSystem::length(Handle handle) {
    struct stat info {};
    if (::fstat(handle, &info) != 0)
        return {0, systemError(errno)};
    return {qint64(info.st_size), std::nullopt};
}

MaybeError PosixLogFileSystem::truncate(Handle handle, qint64 length) {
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

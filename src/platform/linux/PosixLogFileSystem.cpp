#include "PosixLogFileSystem.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

LogFileSystem::Opened PosixLogFileSystem::openForAppend(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    const int fd =
        ::open(name.constData(),
               O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
               NewFileMode);
    if (fd < 0) {
        const int error = errno;
        return {NoHandle, kindAt(name), systemError(error)};
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        return {NoHandle, kindAt(name), systemError(error)};
    }
    return {fd, kindOf(info.st_mode), std::nullopt};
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

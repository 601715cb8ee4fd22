#include "FlockInstanceLock.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
constexpr QLatin1StringView LockFileName{"quellmoor.lock"};

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}
} // namespace

FlockInstanceLock::FlockInstanceLock(const QString& lockPath) : path_(lockPath) {}

FlockInstanceLock::~FlockInstanceLock() {
    if (fd_ >= 0)
        ::close(fd_);
}

QString FlockInstanceLock::defaultLockPath() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir())
        return QDir(runtime).filePath(LockFileName);
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (!QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return QDir(state + QStringLiteral("/quellmoor")).filePath(LockFileName);
}

InstanceLock::Check FlockInstanceLock::acquire() {
    if (fd_ >= 0)
        return {};
    QDir().mkpath(QFileInfo(path_).absolutePath());
    // No symlink is followed: the lock file is ours alone.
    const int fd = ::open(QFile::encodeName(path_).constData(),
                          O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return {false, QStringLiteral("%1: %2").arg(path_, systemError(errno))};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return {true, std::nullopt};
        return {false, QStringLiteral("%1: %2").arg(path_, systemError(error))};
    }
    fd_ = fd;
    return {};
}

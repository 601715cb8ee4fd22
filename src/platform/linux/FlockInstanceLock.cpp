#include "FlockInstanceLock.h"

#include "SystemError.h"
#include "base/QtTextBridge.h"
#include "base/Translate.h"
#include "platform/PlatformTexts.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quellmoor::platform {

namespace {
constexpr char LockFileName[] = "quellmoor.lock";
constexpr mode_t PrivateFolderMode = 0700;
constexpr mode_t OthersAccess = 0077;

std::string failure(const QString& path, std::string_view reason) {
    return base::toUtf8(path) + ": " + std::string(reason);
}

std::string notAPrivateFolder(const QString& folder) {
    return failure(folder, base::tr(PlatformTexts::NotAPrivateFolder));
}

bool isUsersAlone(const struct stat& status) {
    return S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() &&
           (status.st_mode & OthersAccess) == 0;
}

// The runtime folder, where it passes the private folder's test: a lock in a folder that
// others may write to, or that is another user's, would be anyone's to hold, and a start of
// this user's would take it for an instance of its own.
QString runtimeFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!QDir::isAbsolutePath(runtime))
        return {};
    struct stat status {};
    if (::lstat(QFile::encodeName(runtime).constData(), &status) != 0 || !isUsersAlone(status))
        return {};
    return runtime;
}

QString privateFolderPath() {
    return QDir(QDir::tempPath()).filePath(QStringLiteral("quellmoor-%1").arg(::geteuid()));
}

// The folder, opened without following a link, once it is known to be this user's alone.
int openPrivateFolder(const QString& folder, std::string* error) {
    const QByteArray name = QFile::encodeName(folder);
    if (::mkdir(name.constData(), PrivateFolderMode) != 0 && errno != EEXIST) {
        *error = failure(folder, systemError(errno));
        return -1;
    }
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const bool notAFolder = errno == ELOOP || errno == ENOTDIR;
        *error = notAFolder ? notAPrivateFolder(folder) : failure(folder, systemError(errno));
        return -1;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !isUsersAlone(status)) {
        ::close(fd);
        *error = notAPrivateFolder(folder);
        return -1;
    }
    return fd;
}
} // namespace

FlockInstanceLock::FlockInstanceLock()
    : path_(defaultLockPath()), privateFolder_(QFileInfo(path_).path()) {}

FlockInstanceLock::FlockInstanceLock(const QString& lockPath) : path_(lockPath) {}

FlockInstanceLock::~FlockInstanceLock() {
    if (fd_ >= 0)
        ::close(fd_);
}

QString FlockInstanceLock::defaultLockPath() {
    const QString runtime = runtimeFolder();
    return QDir(runtime.isEmpty() ? privateFolderPath() : runtime)
        .filePath(QLatin1StringView(LockFileName));
}

// No symlink is followed: the lock file is ours alone.
int FlockInstanceLock::openLockFile(std::string* error) const {
    constexpr int Flags = O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC;
    if (privateFolder_.isEmpty()) {
        const int fd = ::open(QFile::encodeName(path_).constData(), Flags, 0600);
        if (fd < 0)
            *error = failure(path_, systemError(errno));
        return fd;
    }
    // Opened through the folder that was checked, so that nothing can swap it in between.
    const int folder = openPrivateFolder(privateFolder_, error);
    if (folder < 0)
        return -1;
    const int fd = ::openat(folder, LockFileName, Flags, 0600);
    if (fd < 0)
        *error = failure(path_, systemError(errno));
    ::close(folder);
    return fd;
}

InstanceLock::Check FlockInstanceLock::acquire() {
    if (fd_ >= 0)
        return {};
    std::string error;
    const int fd = openLockFile(&error);
    if (fd < 0)
        return {false, error};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int lockError = errno;
        ::close(fd);
        if (lockError == EWOULDBLOCK)
            return {true, std::nullopt};
        return {false, failure(path_, systemError(lockError))};
    }
    fd_ = fd;
    return {};
}

} // namespace quellmoor::platform

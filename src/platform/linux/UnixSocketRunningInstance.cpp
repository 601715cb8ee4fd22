#include "UnixSocketRunningInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace quellmoor::platform {

namespace {
constexpr QLatin1StringView SocketFileName{"quellmoor.socket"};

QString systemError(const QString& path, int error) {
    return QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error)));
}

bool addressOf(const QString& path, sockaddr_un& address) {
    const QByteArray encoded = QFile::encodeName(path);
    address = {};
    address.sun_family = AF_UNIX;
    if (encoded.size() >= qsizetype(sizeof(address.sun_path)))
        return false;
    std::memcpy(address.sun_path, encoded.constData(), encoded.size());
    return true;
}

// Only the instance holding the lock listens, so a socket at the path is one that an ended
// instance left behind. Anything else there is not ours to remove.
void removeLeftOverSocket(const QString& path) {
    const QByteArray encoded = QFile::encodeName(path);
    struct stat status {};
    if (::lstat(encoded.constData(), &status) == 0 && S_ISSOCK(status.st_mode))
        ::unlink(encoded.constData());
}
} // namespace

UnixSocketRunningInstance::UnixSocketRunningInstance(const QString& socketPath, QObject* parent)
    : RunningInstance(parent), path_(socketPath) {}

UnixSocketRunningInstance::~UnixSocketRunningInstance() {
    if (listener_ < 0)
        return;
    notifier_.reset();
    ::close(listener_);
    ::unlink(QFile::encodeName(path_).constData());
}

QString UnixSocketRunningInstance::socketPathBeside(const QString& lockPath) {
    return QFileInfo(lockPath).absoluteDir().filePath(SocketFileName);
}

MaybeError UnixSocketRunningInstance::listen() {
    if (listener_ >= 0)
        return std::nullopt;
    sockaddr_un address;
    if (!addressOf(path_, address))
        return systemError(path_, ENAMETOOLONG);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return systemError(path_, errno);
    // The socket file takes the socket's mode when it is made: owner-only from its first
    // moment, so no other user can ever connect.
    removeLeftOverSocket(path_);
    if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0 ||
        ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, SOMAXCONN) != 0) {
        const int error = errno;
        ::close(fd);
        return systemError(path_, error);
    }
    listener_ = fd;
    notifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this,
            &UnixSocketRunningInstance::answerWaitingStarts);
    return std::nullopt;
}

void UnixSocketRunningInstance::answerWaitingStarts() {
    bool asked = false;
    for (int start; (start = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
        ::close(start);
        asked = true;
    }
    if (asked)
        emit comeForwardAsked();
}

void UnixSocketRunningInstance::askToComeForward() {
    sockaddr_un address;
    if (!addressOf(path_, address))
        return;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    // Connecting is the request; a refusal means no instance listens, and then there is
    // nobody to ask.
    ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::close(fd);
}

} // namespace quellmoor::platform

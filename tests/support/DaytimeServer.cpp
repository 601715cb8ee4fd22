/*
 * Answers TCP connections on loopback with a scripted Daytime reply, and adds raw-socket helpers
 * for connections that are refused or never complete. A worker object lives in its own thread; the
 * owner starts and stops it through blocking queued calls, so both must come from another thread.
 * Each accepted socket gets a copy of the current behaviour and passes through serve(), which may
 * take the late-clock path, to sendReply() and sendPieces(). Waits are timers on the socket, so
 * one slow connection does not hold up the others.
 */
#include "DaytimeServer.h"

#include <QHostAddress>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

// Everything here runs in the server's thread, except behaviour(), setBehaviour() and the
// counters, which the owner reads and writes from its own.
class DaytimeServerWorker : public QObject {
public:
    explicit DaytimeServerWorker(const DaytimeServer::Behaviour& behaviour)
        : behaviour_(behaviour) {}

    // Must run in the server's thread: the QTcpServer created here belongs to the thread that
    // creates it. Port 0 lets the system choose, and the result goes into the atomic port_ for the
    // owner to read.
    bool listen(const QHostAddress& address) {
        server_ = new QTcpServer(this);
        QObject::connect(server_, &QTcpServer::newConnection, this,
                         &DaytimeServerWorker::acceptPending);
        if (!server_->listen(address, 0))
            return false;
        port_ = server_->serverPort();
        return true;
    }

    void shutDown() {
        if (server_)
            server_->close();
        for (QTcpSocket* socket : findChildren<QTcpSocket*>())
            socket->abort();
        // abort() has already led to deleteLater() through the disconnected signal, but that waits
        // for the event loop. Deleting here takes effect at once, dropping the pending deletions
        // and the timers that use the sockets as context.
        qDeleteAll(findChildren<QTcpSocket*>());
    }

    // Returns a copy, so a connection keeps the settings it was accepted with even if
    // setBehaviour() runs while its timers are pending.
    DaytimeServer::Behaviour behaviour() const {
        QMutexLocker lock(&mutex_);
        return behaviour_;
    }
    void setBehaviour(const DaytimeServer::Behaviour& behaviour) {
        QMutexLocker lock(&mutex_);
        behaviour_ = behaviour;
    }

    std::atomic<quint16> port_{0};
    std::atomic<int> connections_{0};

private:
    void acceptPending() {
        // Takes everything that is queued, until nextPendingConnection() returns null.
        while (QTcpSocket* socket = server_->nextPendingConnection()) {
            // The old value is the index: the first connection gets 0 while connections_ becomes
            // 1.
            const int index = connections_++;
            socket->setParent(this);
            // Switches off Nagle's algorithm, which could otherwise hold back a small piece until
            // the previous one is acknowledged.
            socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            serve(socket, behaviour(), index);
        }
    }

    static QDateTime serverNow(const DaytimeServer::Behaviour& behaviour) {
        // The offsets add up: 2 s and -500 ms give a clock 1.5 s ahead.
        return QDateTime::currentDateTimeUtc()
            .addSecs(behaviour.offsetSeconds)
            .addMSecs(behaviour.offsetMs);
    }

    static void serve(QTcpSocket* socket, const DaytimeServer::Behaviour& behaviour, int index) {
        switch (behaviour.mode) {
        case DaytimeServer::Mode::Silent:
            return;
        case DaytimeServer::Mode::CloseAtOnce:
            socket->disconnectFromHost();
            return;
        case DaytimeServer::Mode::Reply:
            break;
        }
        // A fixed reply wins over lateClockReadMs. This check also guarantees serveLate() a
        // non-empty list for its modulo.
        if (behaviour.reply.isEmpty() && !behaviour.lateClockReadMs.isEmpty()) {
            serveLate(socket, behaviour, index);
            return;
        }
        sendReply(socket, behaviour,
                  behaviour.reply.isEmpty() ? DaytimeServer::nistReply(serverNow(behaviour))
                                            : behaviour.reply);
    }

    // The leading line end now; the clock read, and the rest sent, later.
    static void serveLate(QTcpSocket* socket, const DaytimeServer::Behaviour& behaviour,
                          int index) {
        // This is the first byte of the NIST reply, which is why the later part is sent with
        // mid(1).
        socket->write("\n");
        socket->flush();
        // The delays repeat in turn: with {100, 400}, connections 0, 1 and 2 wait 100, 400 and 100
        // ms.
        const int delay =
            behaviour.lateClockReadMs.at(index % int(behaviour.lateClockReadMs.size()));
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(delay, Qt::PreciseTimer, socket, [guard, behaviour] {
            if (!guard)
                return;
            const int at = behaviour.lateClockReadAtMsOfSecond;
            // Time left until the server's clock next shows that millisecond. With at = 200 and
            // the clock at 750, (200 - 750 + 1000) % 1000 is 450 ms; with the two swapped, 1550 %
            // 1000 is 550 ms. Equal values, or a target outside 0-999, give no wait.
            const int wait =
                at < 0 || at > 999 ? 0 : (at - serverNow(behaviour).time().msec() + 1000) % 1000;
            // The clock is read again when this timer fires, so the reply shows the time after
            // both waits, not the time at which the wait was computed.
            QTimer::singleShot(wait, Qt::PreciseTimer, guard, [guard, behaviour] {
                if (guard)
                    sendReply(guard, behaviour,
                              DaytimeServer::nistReply(serverNow(behaviour)).mid(1));
            });
        });
    }

    // Cuts the reply before anything is sent. A 51-byte reply with pieces {1, 10} goes out as 1,
    // 10 and 40 bytes; sizes left over once the reply is used up are ignored.
    static void sendReply(QTcpSocket* socket, const DaytimeServer::Behaviour& behaviour,
                          const QByteArray& reply) {
        QList<QByteArray> pieces;
        qsizetype at = 0;
        for (int size : behaviour.pieces) {
            if (at >= reply.size())
                break;
            pieces.append(reply.mid(at, size));
            at += size;
        }
        if (at < reply.size())
            pieces.append(reply.mid(at));

        sendPieces(socket, pieces, 0, behaviour.pieceDelayMs, behaviour.closeAfterReply);
    }

    // Sends one piece, then schedules itself for the next, so the thread stays free between
    // pieces. The list is captured by value because the caller has returned by then.
    static void sendPieces(QTcpSocket* socket, const QList<QByteArray>& pieces, int next,
                           int delayMs, bool closeAfter) {
        // The peer may have closed the connection during the delay.
        if (socket->state() != QAbstractSocket::ConnectedState)
            return;
        if (next < pieces.size()) {
            socket->write(pieces.at(next));
            // Pushes the piece out now; left in Qt's buffer, it could go out together with a later
            // one.
            socket->flush();
        }
        if (next + 1 < pieces.size()) {
            QPointer<QTcpSocket> guard(socket);
            QTimer::singleShot(delayMs, socket, [guard, pieces, next, delayMs, closeAfter] {
                if (guard)
                    sendPieces(guard, pieces, next + 1, delayMs, closeAfter);
            });
            return;
        }
        // disconnectFromHost() first sends what is still buffered, so the last piece is not cut
        // off.
        if (closeAfter)
            socket->disconnectFromHost();
    }

    mutable QMutex mutex_;
    DaytimeServer::Behaviour behaviour_;
    // Null until listen() creates it. The constructor runs in the owner's thread, which would be
    // the wrong one for it.
    QTcpServer* server_ = nullptr;
};

DaytimeServer::DaytimeServer() : DaytimeServer(Behaviour{}) {}

DaytimeServer::DaytimeServer(const Behaviour& behaviour)
    : thread_(std::make_unique<QThread>()), worker_(new DaytimeServerWorker(behaviour)) {
    thread_->setObjectName(QStringLiteral("DaytimeServer"));
    // moveToThread() needs an object without a parent, so the worker is deleted through the
    // finished signal instead. Deferred deletions are still carried out as the thread ends.
    worker_->moveToThread(thread_.get());
    QObject::connect(thread_.get(), &QThread::finished, worker_, &QObject::deleteLater);
    thread_->start();
}

DaytimeServer::~DaytimeServer() {
    // Has to come before quit(): once the event loop has stopped, the queued call would not run
    // and this would block forever.
    QMetaObject::invokeMethod(
        worker_, [worker = worker_] { worker->shutDown(); }, Qt::BlockingQueuedConnection);
    thread_->quit();
    // Destroying a QThread that is still running aborts the program.
    thread_->wait();
}

bool DaytimeServer::start() {
    return start(QHostAddress(QHostAddress::LocalHost));
}

bool DaytimeServer::start(const QHostAddress& loopback) {
    if (!loopback.isLoopback())
        return false;
    listenAddress_ = loopback;
    bool ok = false;
    // Blocking keeps the local ok alive while the lambda writes to it, and means the port is known
    // when start() returns.
    QMetaObject::invokeMethod(
        worker_, [this, &ok, loopback] { ok = worker_->listen(loopback); },
        Qt::BlockingQueuedConnection);
    return ok;
}

quint16 DaytimeServer::port() const {
    return worker_->port_;
}

QString DaytimeServer::address() const {
    // The brackets keep the colons of an IPv6 address apart from the one before the port.
    if (listenAddress_.protocol() == QAbstractSocket::IPv6Protocol)
        return QStringLiteral("[%1]:%2").arg(listenAddress_.toString()).arg(port());
    return QStringLiteral("%1:%2").arg(listenAddress_.toString()).arg(port());
}

void DaytimeServer::setBehaviour(const Behaviour& behaviour) {
    worker_->setBehaviour(behaviour);
}

int DaytimeServer::connectionCount() const {
    return worker_->connections_;
}

QByteArray DaytimeServer::nistReply(const QDateTime& utc) {
    const QDateTime t = utc.toUTC();
    // The Modified Julian Date counts days from 17 November 1858.
    const qint64 mjd = t.date().toJulianDay() - 2400001;
    // Zero-padded fixed widths keep each field at its position. Midnight on 1 January 2000 is
    // Julian Day 2451545, so the line starts "51544 00-01-01 00:00:00".
    const QString text = QStringLiteral("\n%1 %2-%3-%4 %5:%6:%7 00 0 0  50.0 UTC(NIST) * \n")
                             .arg(mjd, 5, 10, QLatin1Char('0'))
                             .arg(t.date().year() % 100, 2, 10, QLatin1Char('0'))
                             .arg(t.date().month(), 2, 10, QLatin1Char('0'))
                             .arg(t.date().day(), 2, 10, QLatin1Char('0'))
                             .arg(t.time().hour(), 2, 10, QLatin1Char('0'))
                             .arg(t.time().minute(), 2, 10, QLatin1Char('0'))
                             .arg(t.time().second(), 2, 10, QLatin1Char('0'));
    return text.toLatin1();
}

namespace {
sockaddr_in loopback(quint16 port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

// Starts a non-blocking connection attempt; the descriptor, or -1.
int startConnect(quint16 port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const sockaddr_in address = loopback(port);
    // With a non-blocking socket, EINPROGRESS means the handshake is under way; any other error
    // ends the attempt.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
        errno != EINPROGRESS) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// True when the attempt on fd finished (either way) within waitMs.
bool finishes(int fd, int waitMs) {
    // poll() reports errors without being asked, so a refused connection counts as finished too.
    pollfd entry{fd, POLLOUT, 0};
    return ::poll(&entry, 1, waitMs) > 0;
}
} // namespace

quint16 unusedLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    // Binding to port 0 makes the kernel pick a free port, which getsockname() then reads back.
    // Since listen() is not called, the port refuses connections. Any failure gives 0.
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    quint16 port = 0;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

BlackholeListener::~BlackholeListener() {
    for (int fd : fillers_)
        ::close(fd);
    if (listener_ >= 0)
        ::close(listener_);
}

bool BlackholeListener::start() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0)
        return false;
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    // Backlog 0: the accept queue holds a single connection, and nothing ever takes it out.
    if (::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::listen(listener_, 0) != 0)
        return false;
    port_ = ntohs(address.sin_port);

    // Fill the queue: connect until an attempt no longer completes.
    constexpr int MaxFillers = 16;
    constexpr int ProbeWaitMs = 300;
    // Fillers stay open until the destructor, since they are what occupies the queue. The first
    // attempt still pending after 300 ms suggests it is full, and a fresh probe then confirms it.
    // If all 16 complete, the system does not drop SYNs and start() fails.
    while (fillers_.size() < MaxFillers) {
        const int fd = startConnect(port_);
        if (fd < 0)
            return false;
        fillers_.append(fd);
        if (!finishes(fd, ProbeWaitMs))
            return swallows(ProbeWaitMs);
    }
    return false;
}

QString BlackholeListener::address() const {
    return QStringLiteral("127.0.0.1:%1").arg(port_);
}

// Takes the full waitMs when the attempt is swallowed and returns sooner when it completes. The
// probe is closed either way.
bool BlackholeListener::swallows(int waitMs) const {
    const int fd = startConnect(port_);
    if (fd < 0)
        return false;
    const bool pending = !finishes(fd, waitMs);
    ::close(fd);
    return pending;
}

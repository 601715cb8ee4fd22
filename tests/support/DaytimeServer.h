#pragma once

// A Daytime (RFC 867) server on 127.0.0.1 for the end-to-end tests and the benchmark, plus
// two ways of failing to connect on loopback: a port nobody listens on, and a listener whose
// handshakes never complete.
//
// The server runs in a thread of its own, so the caller may block (on a child process, on a
// socket of its own) while it answers.

#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>
#include <QList>
#include <QString>

#include <memory>

class DaytimeServerWorker;
class QThread;

class DaytimeServer {
public:
    enum class Mode {
        Reply,       // send the reply (the server's time, or `reply` when set), then close
        Silent,      // accept, send nothing, keep the connection open
        CloseAtOnce, // accept and close without sending anything
    };

    struct Behaviour {
        Mode mode = Mode::Reply;
        // The server's clock runs this far from the true UTC time.
        qint64 offsetSeconds = 0;
        // ... and this many milliseconds more, for a clock that is off by a fraction.
        qint64 offsetMs = 0;
        // Sent instead of the time reply when not empty.
        QByteArray reply;
        // Piece sizes in bytes: the reply goes out in these pieces, pieceDelayMs apart, the
        // rest in one last piece. Empty: all at once.
        QList<int> pieces;
        int pieceDelayMs = 100;
        // After the last piece: close (as RFC 867 servers do) or keep the connection open.
        bool closeAfterReply = true;
        // A server that sends the time reply's leading line end at once and reads its clock
        // only later: lateClockReadMs[i % size] after it took its connection i (counted from
        // 0), and then, when lateClockReadAtMsOfSecond is 0-999, at the next moment its own
        // clock's millisecond reaches that; the rest of the reply follows as read. Empty: the
        // clock is read as the connection is taken.
        QList<int> lateClockReadMs;
        int lateClockReadAtMsOfSecond = -1;
    };

    DaytimeServer();
    explicit DaytimeServer(const Behaviour& behaviour);
    ~DaytimeServer();
    DaytimeServer(const DaytimeServer&) = delete;
    DaytimeServer& operator=(const DaytimeServer&) = delete;

    // Listens on 127.0.0.1 (or the loopback address given) on a port the system picks;
    // false when that fails.
    bool start();
    bool start(const QHostAddress& loopback);
    quint16 port() const;
    // "127.0.0.1:PORT" or "[::1]:PORT", as the program's --server option takes it.
    QString address() const;

    // Applies to connections accepted from now on.
    void setBehaviour(const Behaviour& behaviour);
    // Connections accepted so far.
    int connectionCount() const;

    // The reply a NIST server gives for this UTC time: a newline, the Modified Julian Date,
    // YY-MM-DD HH:MM:SS, the health fields, a newline. The date sits at 1-based positions
    // 7-15 and the time at 16-24.
    static QByteArray nistReply(const QDateTime& utc);

private:
    std::unique_ptr<QThread> thread_;
    QHostAddress listenAddress_;
    DaytimeServerWorker* worker_ = nullptr; // lives in thread_
};

// A loopback port with nothing listening on it: a connection attempt is refused at once.
// The port was free a moment ago; another process could take it, which on a test machine is
// unlikely enough.
quint16 unusedLoopbackPort();

// A loopback listener that never accepts and whose accept queue is kept full, so the kernel
// drops every further SYN: a connection attempt to it stays in the connecting state until
// the client gives up, like a server behind a firewall that drops packets.
class BlackholeListener {
public:
    BlackholeListener() = default;
    ~BlackholeListener();
    BlackholeListener(const BlackholeListener&) = delete;
    BlackholeListener& operator=(const BlackholeListener&) = delete;

    // Listens and fills the queue; false when a probe connection still completes, i.e. the
    // system does not drop SYNs for a full queue.
    bool start();
    quint16 port() const { return port_; }
    QString address() const;

    // A fresh connection attempt is still pending after waitMs.
    bool swallows(int waitMs) const;

private:
    int listener_ = -1;
    quint16 port_ = 0;
    QList<int> fillers_;
};

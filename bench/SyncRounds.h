#pragma once

// What the benchmarks time, in one place: one whole sync in-process, and the least Qt's own
// socket spends on the same exchange.

#include "platform/linux/PollEventLoop.h"
#include "sync/ClockSync.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QTcpSocket>

#include <optional>

// The command, then the reply handled from the event loop; the outcome, or nothing when the
// sync ended without one.
inline std::optional<quellmoor::log::SyncOutcome> runOneSync(quellmoor::sync::ClockSync& sync) {
    std::optional<quellmoor::log::SyncOutcome> outcome;
    QEventLoop loop;
    const quellmoor::base::Subscription finished =
        sync.finished.connect([&](quellmoor::log::SyncOutcome done, const std::string&) {
            outcome = done;
            loop.quit();
        });
    sync.cmdSync_Click();
    if (!outcome)
        loop.exec();
    return outcome;
}

// The same on the command line's own loop, as the program runs it.
inline std::optional<quellmoor::log::SyncOutcome>
runOneSync(quellmoor::sync::ClockSync& sync, quellmoor::platform::PollEventLoop& loop) {
    std::optional<quellmoor::log::SyncOutcome> outcome;
    const quellmoor::base::Subscription finished =
        sync.finished.connect([&](quellmoor::log::SyncOutcome done, const std::string&) {
            outcome = done;
            loop.quit();
        });
    sync.cmdSync_Click();
    if (!outcome)
        loop.run();
    return outcome;
}

// A blocking connect, read and close with a bare QTcpSocket, without an event loop.
inline bool bareQtRound(quint16 port) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return false;
    QByteArray reply;
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000))
        reply += socket.readAll();
    reply += socket.readAll();
    return reply.size() >= 24;
}

/*
 * Exercises the socket through which a later start of the program asks the running one to come
 * forward. One object listens on a path, a second one on the same path knocks, and the listener
 * answers with a signal once its event loop turns. The other tests cover the socket file itself:
 * its permissions, its removal, taking over a dead one, and the errors for a path that is occupied
 * or too long.
 */
#include "platform/linux/UnixSocketRunningInstance.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace quellmoor::platform;

namespace {
QString socketIn(const QTemporaryDir& dir) {
    return dir.filePath(QStringLiteral("quellmoor.socket"));
}

// What an instance that was killed leaves behind: a socket file nobody listens on.
bool leaveDeadSocket(const QString& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    // Copies at most what sun_path holds and always ends it with a NUL.
    qstrncpy(address.sun_path, encoded.constData(), sizeof address.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // bind() creates the file, and closing the descriptor does not remove it; that is what leaves
    // the dead socket behind.
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

mode_t permissionsOf(const QString& path) {
    // Zeroed first, so that a failed lstat() yields 0, which cannot pass for the expected 0600.
    struct stat status {};
    ::lstat(QFile::encodeName(path).constData(), &status);
    // Drops the file type bits: a socket's 0140600 becomes 0600.
    return status.st_mode & 07777;
}
} // namespace

class TestRunningInstance : public QObject {
    Q_OBJECT
private slots:
    void aLaterStartReachesTheRunningInstance() {
        QTemporaryDir dir;
        UnixSocketRunningInstance running(socketIn(dir));
        QSignalSpy asked(&running, &RunningInstance::comeForwardAsked);
        QCOMPARE(running.listen(), MaybeError());
        UnixSocketRunningInstance later(socketIn(dir));
        later.askToComeForward();
        // Both ends live in this thread, so the knock arrives only while QTRY_COMPARE handles
        // events.
        QTRY_COMPARE(asked.size(), 1);
        // A second knock from the same object: the listener must go on listening after the first.
        later.askToComeForward();
        QTRY_COMPARE(asked.size(), 2);
    }

    // Made owner-only whatever the umask: no other user can knock.
    void onlyTheOwnerMayConnect() {
        QTemporaryDir dir;
        // With a umask of 0 nothing is masked, so 0600 can come only from listen(). The umask
        // belongs to the whole process and is put back before the first check that could return.
        const mode_t umaskBefore = ::umask(0);
        UnixSocketRunningInstance running(socketIn(dir));
        const MaybeError error = running.listen();
        ::umask(umaskBefore);
        QCOMPARE(error, MaybeError());
        QCOMPARE(permissionsOf(socketIn(dir)), mode_t(0600));
    }

    void theSocketGoesWithTheInstance() {
        QTemporaryDir dir;
        {
            // The inner scope ends this instance, and its destructor has to remove the file.
            UnixSocketRunningInstance running(socketIn(dir));
            QCOMPARE(running.listen(), MaybeError());
            QVERIFY(QFileInfo::exists(socketIn(dir)));
        }
        QVERIFY(!QFileInfo::exists(socketIn(dir)));
        // With nobody listening, asking does nothing.
        UnixSocketRunningInstance later(socketIn(dir));
        later.askToComeForward();
    }

    void aSocketLeftByAKilledInstanceIsTakenOver() {
        QTemporaryDir dir;
        QVERIFY(leaveDeadSocket(socketIn(dir)));
        UnixSocketRunningInstance running(socketIn(dir));
        QSignalSpy asked(&running, &RunningInstance::comeForwardAsked);
        QCOMPARE(running.listen(), MaybeError());
        // The sender is a temporary, gone at the end of this line; its request must arrive all the
        // same.
        UnixSocketRunningInstance(socketIn(dir)).askToComeForward();
        QTRY_COMPARE(asked.size(), 1);
    }

    // Only a socket can be one an ended instance left; anything else stays as it is.
    void aFileAtThePathIsLeftAlone() {
        QTemporaryDir dir;
        QFile file(socketIn(dir));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("someone's data");
        file.close();
        UnixSocketRunningInstance running(socketIn(dir));
        const MaybeError error = running.listen();
        QVERIFY(error);
        QVERIFY2(error->startsWith(socketIn(dir)), qPrintable(*error));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("someone's data"));
    }

    void aPathTooLongForASocketIsAnError() {
        // Makes 125 characters, more than the 108 bytes that sun_path holds on Linux.
        const QString path = QStringLiteral("/tmp/") + QString(120, u'x');
        UnixSocketRunningInstance running(path);
        const MaybeError error = running.listen();
        QVERIFY(error);
        QVERIFY(error->startsWith(path));
    }

    void theSocketLiesBesideTheLock() {
        QCOMPARE(UnixSocketRunningInstance::socketPathBeside(
                     QStringLiteral("/run/user/1000/quellmoor.lock")),
                 QStringLiteral("/run/user/1000/quellmoor.socket"));
    }
};

QTEST_GUILESS_MAIN(TestRunningInstance)
#include "tst_runninginstance.moc"

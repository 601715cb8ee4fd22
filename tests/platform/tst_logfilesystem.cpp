#include "base/QtTextBridge.h"
#include "platform/linux/PosixLogFileSystem.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace base = quellmoor::base;

using namespace quellmoor::platform;

namespace {
constexpr uid_t Nobody = 65534;

// A second open file description of the file, as another process would have.
struct OtherWriter {
    explicit OtherWriter(const QString& path)
        : fd(::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CLOEXEC)) {}
    ~OtherWriter() {
        if (fd >= 0)
            ::close(fd);
    }
    bool tryLock() const { return ::flock(fd, LOCK_EX | LOCK_NB) == 0; }
    int fd;
};

mode_t modeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}
} // namespace

// The log's file operations on this machine's file system, where the end-to-end runs of the
// program do not look: which folders count as the user's own, how missing ones are made, and
// the lock every writer of the log takes.
class TestLogFileSystem : public QObject {
    Q_OBJECT
private slots:
    void ownWritableFolder_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("own");
        QTest::newRow("own folder") << "folder" << true;
        QTest::newRow("a file") << "file" << false;
        QTest::newRow("missing") << "missing" << false;
        QTest::newRow("another user's folder") << "other's" << false;
        QTest::newRow("own folder, read-only") << "read-only" << false;
    }
    void ownWritableFolder() {
        QFETCH(QString, setup);
        QFETCH(bool, own);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("x"));
        if (setup == QLatin1String("file")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (setup != QLatin1String("missing")) {
            QVERIFY(QDir().mkdir(path));
        }
        if (setup == QLatin1String("other's")) {
            if (::geteuid() != 0)
                QSKIP("giving a folder to another user needs root");
            QCOMPARE(::chown(QFile::encodeName(path).constData(), Nobody, Nobody), 0);
        }
        if (setup == QLatin1String("read-only")) {
            if (::geteuid() == 0)
                QSKIP("root may write into a read-only folder");
            QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        }
        QCOMPARE(PosixLogFileSystem().isOwnWritableFolder(base::toUtf8(path)), own);
    }

    // Missing folders are made for this user alone; what exists is left as it is.
    void makeFoldersForThisUserOnly() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ExeOwner |
                                                      QFileDevice::ExeOther));
        const QString top = dir.filePath(QStringLiteral("state"));
        const QString folder = top + QStringLiteral("/quellmoor/");
        PosixLogFileSystem files;
        QCOMPARE(files.makeFolders(base::toUtf8(folder)), std::nullopt);
        QCOMPARE(modeOf(top), mode_t(0700));
        QCOMPARE(modeOf(folder), mode_t(0700));
        QCOMPARE(modeOf(dir.path()), mode_t(0701));
        QCOMPARE(files.makeFolders(base::toUtf8(folder)), std::nullopt);
    }

    void makeFoldersReportsWhatIsInTheWay() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("state"));
        QFile plain(file);
        QVERIFY(plain.open(QIODevice::WriteOnly));
        const std::optional<QString> error = base::qtReason(
            PosixLogFileSystem().makeFolders(base::toUtf8(file + QStringLiteral("/quellmoor"))));
        QCOMPARE(error, QStringLiteral("Not a directory"));
    }

    // The lock is the one other processes see (flock), and it goes with the handle.
    void lockIsHeldUntilClose() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("log.dat"));
        PosixLogFileSystem files;
        const LogFileSystem::Opened opened = files.openForAppend(base::toUtf8(path));
        QCOMPARE(opened.error, std::nullopt);
        const OtherWriter other(path);
        QVERIFY(other.fd >= 0);
        QCOMPARE(files.lockExclusive(opened.handle), std::nullopt);
        QVERIFY(!other.tryLock());
        QCOMPARE(files.close(opened.handle), std::nullopt);
        QVERIFY(other.tryLock());
    }

    // A lock another program keeps is waited for a while, then the entry is given up with
    // the reason, so the window is never held up for good.
    void lockHeldElsewhereIsGivenUp() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("log.dat"));
        PosixLogFileSystem files;
        const LogFileSystem::Opened opened = files.openForAppend(base::toUtf8(path));
        QCOMPARE(opened.error, std::nullopt);
        const OtherWriter other(path);
        QVERIFY(other.tryLock());
        QCOMPARE(base::qtReason(files.lockExclusive(opened.handle)),
                 QStringLiteral("another program has kept the file locked for more than 5 "
                                "seconds"));
        QCOMPARE(files.close(opened.handle), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestLogFileSystem)
#include "tst_logfilesystem.moc"

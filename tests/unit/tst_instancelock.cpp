#include "platform/linux/FlockInstanceLock.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestInstanceLock : public QObject {
    Q_OBJECT
private slots:
    void secondHolderSeesTheFirst() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("quellmoor.lock"));
        {
            FlockInstanceLock first(path);
            QVERIFY(!first.acquire().anotherRunning);
            FlockInstanceLock second(path);
            const InstanceLock::Check check = second.acquire();
            QVERIFY(check.anotherRunning);
            QVERIFY(!check.error);
        }
        FlockInstanceLock afterwards(path);
        QVERIFY(!afterwards.acquire().anotherRunning);
    }

    void killedHolderLeavesNoStaleLock() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("quellmoor.lock"));
        QProcess holder;
        holder.start(QStringLiteral("flock"),
                     {QStringLiteral("--exclusive"), QStringLiteral("--no-fork"), path,
                      QStringLiteral("sleep"), QStringLiteral("60")});
        QVERIFY(holder.waitForStarted());
        QTRY_VERIFY(FlockInstanceLock(path).acquire().anotherRunning);
        holder.kill();
        QVERIFY(holder.waitForFinished());
        QVERIFY(QFile::exists(path));
        QVERIFY(!FlockInstanceLock(path).acquire().anotherRunning);
    }

    void symlinkIsNotFollowed() {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("elsewhere"));
        const QString path = dir.filePath(QStringLiteral("quellmoor.lock"));
        QVERIFY(QFile::link(target, path));
        const InstanceLock::Check check = FlockInstanceLock(path).acquire();
        QVERIFY(check.error.has_value());
        QVERIFY(check.error->contains(path));
        QVERIFY(!QFile::exists(target));
    }

    void runtimeFolderHoldsTheLock() {
        QTemporaryDir dir;
        qputenv("XDG_RUNTIME_DIR", dir.path().toLocal8Bit());
        QCOMPARE(FlockInstanceLock::defaultLockPath(),
                 dir.filePath(QStringLiteral("quellmoor.lock")));
        qputenv("XDG_RUNTIME_DIR", "");
        qputenv("XDG_STATE_HOME", dir.path().toLocal8Bit());
        QCOMPARE(FlockInstanceLock::defaultLockPath(),
                 dir.filePath(QStringLiteral("quellmoor/quellmoor.lock")));
    }
};

QTEST_GUILESS_MAIN(TestInstanceLock)
#include "tst_instancelock.moc"

/*
 * Checks the lock that keeps a user to one running instance: a second holder is told of the first,
 * a killed holder leaves nothing in the way, and the lock file goes into a fitting folder.
 * XDG_RUNTIME_DIR, TMPDIR and HOME steer the choice of folder and belong to the whole process, so
 * WithoutRuntimeFolder must exist before a lock is made or a helper started. An unfit runtime
 * folder is passed over for the private one, whereas an unfit private folder is an error.
 */
#include "base/QtTextBridge.h"
#include "platform/linux/FlockInstanceLock.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace base = quellmoor::base;

using namespace quellmoor::platform;

namespace {
constexpr uid_t Nobody = 65534;

QString privateFolderName(uid_t user) {
    return QStringLiteral("quellmoor-%1").arg(user);
}

// No runtime folder, a temporary folder that every user may write to (as /tmp is), and a home
// that no folder can be made in (as nobody's /nonexistent is, for every user but root).
class WithoutRuntimeFolder {
public:
    // temporary_ is made while TMPDIR still has its old value. QTemporaryDir creates it with mode
    // 0700, so it is opened to 01777; otherwise a helper running as another user could not make
    // its own folder in it.
    WithoutRuntimeFolder()
        : runtime_(qgetenv("XDG_RUNTIME_DIR")), tmp_(qgetenv("TMPDIR")), home_(qgetenv("HOME")) {
        ::chmod(QFile::encodeName(temporary_.path()).constData(), 01777);
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", QFile::encodeName(temporary_.path()));
        // /dev/null is no directory, so making a folder below it fails even for root.
        qputenv("HOME", "/dev/null");
    }
    ~WithoutRuntimeFolder() {
        qputenv("XDG_RUNTIME_DIR", runtime_);
        qputenv("TMPDIR", tmp_);
        qputenv("HOME", home_);
    }
    WithoutRuntimeFolder(const WithoutRuntimeFolder&) = delete;
    WithoutRuntimeFolder& operator=(const WithoutRuntimeFolder&) = delete;

    bool isValid() const { return temporary_.isValid(); }
    // Gives the expected path and creates nothing. The name carries the user number, as in
    // quellmoor-65534 for nobody, which keeps two users apart in one temporary folder.
    QString privateFolder(uid_t user = ::geteuid()) const {
        return temporary_.filePath(privateFolderName(user));
    }

private:
    QByteArray runtime_, tmp_, home_;
    QTemporaryDir temporary_;
};

// The helper holding the lock as another user, until it is ended.
class LockHolder {
public:
    // setpriv changes user and group and drops root's extra groups before it runs the helper. The
    // child inherits the environment of this moment, so the variables have to be set before the
    // object is made.
    explicit LockHolder(uid_t user) {
        process_.start(QStandardPaths::findExecutable(QStringLiteral("setpriv")),
                       {QStringLiteral("--reuid=%1").arg(user),
                        QStringLiteral("--regid=%1").arg(user), QStringLiteral("--clear-groups"),
                        QStringLiteral("--"), QStringLiteral(QUELLMOOR_LOCK_HELPER)});
    }
    // Closing the helper's standard input is the sign to end, and the wait keeps it from outliving
    // the object.
    ~LockHolder() {
        process_.closeWriteChannel();
        process_.waitForFinished();
    }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    // Its one line: "held", "another" or the error.
    QByteArray answer() {
        // Output may arrive in pieces, so this waits for a whole line. The wait also fails when
        // the helper ends or the timeout passes, and the answer is then what has come so far,
        // perhaps nothing.
        while (!process_.canReadLine() && process_.waitForReadyRead()) {
        }
        return process_.readLine().trimmed();
    }

private:
    QProcess process_;
};
} // namespace

class TestInstanceLock : public QObject {
    Q_OBJECT
private slots:
    void secondHolderSeesTheFirst() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("quellmoor.lock"));
        {
            FlockInstanceLock first(path);
            QVERIFY(!first.acquire().anotherRunning);
            // An flock lock belongs to the open file and not to the process, so a second open of
            // the same path conflicts even within one process. That conflict is an answer and must
            // not be reported as an error.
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
        // With --no-fork the flock program turns into sleep itself, so kill hits the process that
        // has the lock. A forked child would live on and keep it.
        holder.start(QStringLiteral("flock"),
                     {QStringLiteral("--exclusive"), QStringLiteral("--no-fork"), path,
                      QStringLiteral("sleep"), QStringLiteral("60")});
        QVERIFY(holder.waitForStarted());
        // A started process need not have the lock yet, hence the retries. A retry may take the
        // lock for a moment itself; flock waits for it by default, so the holder still gets it.
        QTRY_VERIFY(FlockInstanceLock(path).acquire().anotherRunning);
        holder.kill();
        QVERIFY(holder.waitForFinished());
        // The file stays behind, so its mere presence must not count as a running instance.
        QVERIFY(QFile::exists(path));
        QVERIFY(!FlockInstanceLock(path).acquire().anotherRunning);
    }

    void symlinkIsNotFollowed() {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("elsewhere"));
        const QString path = dir.filePath(QStringLiteral("quellmoor.lock"));
        // The link points to a file that does not exist. An open that followed it could create
        // that file, which the last check would notice.
        QVERIFY(QFile::link(target, path));
        const InstanceLock::Check check = FlockInstanceLock(path).acquire();
        QVERIFY(check.error.has_value());
        QVERIFY(base::fromUtf8(*check.error).contains(path));
        QVERIFY(!QFile::exists(target));
    }

    void runtimeFolderHoldsTheLock() {
        QTemporaryDir dir;
        qputenv("XDG_RUNTIME_DIR", dir.path().toLocal8Bit());
        QCOMPARE(FlockInstanceLock::defaultLockPath(),
                 dir.filePath(QStringLiteral("quellmoor.lock")));
        qputenv("XDG_RUNTIME_DIR", "");
        const QByteArray tmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", dir.path().toLocal8Bit());
        const QString fallback = FlockInstanceLock::defaultLockPath();
        // Put back before the comparison, because a failing QCOMPARE leaves the function at once.
        qputenv("TMPDIR", tmp);
        QCOMPARE(fallback, dir.filePath(privateFolderName(::geteuid()) + "/quellmoor.lock"));
    }

    // Without a runtime folder the lock goes into a folder of the user's own in the temporary
    // folder, made for the user alone, where the second instance finds it.
    void withoutRuntimeFolderOneInstanceHoldsTheLock() {
        WithoutRuntimeFolder place;
        QVERIFY(place.isValid());
        FlockInstanceLock first;
        const InstanceLock::Check firstCheck = first.acquire();
        QVERIFY2(!firstCheck.error, firstCheck.error.value_or(std::string()).c_str());
        QVERIFY(!firstCheck.anotherRunning);
        const InstanceLock::Check secondCheck = FlockInstanceLock().acquire();
        QVERIFY2(!secondCheck.error, secondCheck.error.value_or(std::string()).c_str());
        QVERIFY(secondCheck.anotherRunning);

        struct stat folder {};
        // lstat does not follow links, so a link to a folder would not pass. The mask 07777 also
        // covers the sticky and set-id bits, so the mode has to be 0700 exactly.
        QCOMPARE(::lstat(QFile::encodeName(place.privateFolder()).constData(), &folder), 0);
        QVERIFY(S_ISDIR(folder.st_mode));
        QCOMPARE(folder.st_mode & 07777, mode_t(0700));
        QCOMPARE(folder.st_uid, ::geteuid());
    }

    // Another user (as root, nobody) has a folder of its own and is not blocked; a second
    // instance of the same user is.
    void twoUsersDoNotBlockEachOther() {
        if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            QSKIP("needs root and setpriv to run as another user");
        WithoutRuntimeFolder place;
        QVERIFY(place.isValid());
        FlockInstanceLock mine;
        QVERIFY(!mine.acquire().anotherRunning);
        LockHolder first(Nobody);
        // Waiting for this answer makes sure that the first helper has its lock before the second
        // one starts.
        QCOMPARE(first.answer(), QByteArray("held"));
        LockHolder second(Nobody);
        QCOMPARE(second.answer(), QByteArray("another"));
        struct stat folder {};
        QCOMPARE(::lstat(QFile::encodeName(place.privateFolder(Nobody)).constData(), &folder), 0);
        QCOMPARE(folder.st_uid, Nobody);
        QCOMPARE(folder.st_mode & 07777, mode_t(0700));
    }

    // The runtime folder holds the lock only when it is the user's own and closed to others,
    // as the private folder must be; any other goes unused, and the private folder serves.
    void runtimeFolderMustBeTheUsersAlone_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("used");
        QTest::newRow("the user's own, closed") << "own" << true;
        QTest::newRow("open to others, sticky (1777)") << "sticky" << false;
        QTest::newRow("open to its group (0770)") << "group" << false;
        QTest::newRow("another user's") << "foreign" << false;
        QTest::newRow("a link to a folder of the user's") << "link" << false;
    }
    void runtimeFolderMustBeTheUsersAlone() {
        QFETCH(QString, kind);
        QFETCH(bool, used);
        if (kind == QLatin1String("foreign") && ::geteuid() != 0)
            QSKIP("needs root to give a folder to another user");
        WithoutRuntimeFolder place;
        QVERIFY(place.isValid());
        QTemporaryDir parent;
        const QString runtime = parent.filePath(QStringLiteral("runtime"));
        QTemporaryDir target;
        if (kind == QLatin1String("link")) {
            QVERIFY(QFile::link(target.path(), runtime));
        } else {
            QVERIFY(QDir().mkdir(runtime));
            const QByteArray name = QFile::encodeName(runtime);
            // Another user's folder gets 0700 like the user's own, so the owner is the one thing
            // that rules it out. chmod sets the bits afterwards because the umask cuts those given
            // by mkdir.
            const mode_t mode = kind == QLatin1String("sticky")  ? 01777
                                : kind == QLatin1String("group") ? 0770
                                                                 : 0700;
            QCOMPARE(::chmod(name.constData(), mode), 0);
            if (kind == QLatin1String("foreign"))
                QCOMPARE(::chown(name.constData(), Nobody, Nobody), 0);
        }
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        const QString expected = used ? runtime + QStringLiteral("/quellmoor.lock")
                                      : place.privateFolder() + QStringLiteral("/quellmoor.lock");
        QCOMPARE(FlockInstanceLock::defaultLockPath(), expected);
        FlockInstanceLock lock;
        const InstanceLock::Check check = lock.acquire();
        QVERIFY2(!check.error, check.error.value_or(std::string()).c_str());
        QVERIFY(!check.anotherRunning);
        // The path compared above is just a name; the file shows that acquire really locked there.
        QVERIFY(QFile::exists(expected));
    }

    // A lock that someone holds in a runtime folder open to everyone is no instance of this
    // user's: the start goes on.
    void aLockHeldInAnOpenRuntimeFolderIsNotAnother() {
        WithoutRuntimeFolder place;
        QVERIFY(place.isValid());
        QTemporaryDir runtime;
        QCOMPARE(::chmod(QFile::encodeName(runtime.path()).constData(), 01777), 0);
        const QString planted = runtime.filePath(QStringLiteral("quellmoor.lock"));
        QProcess holder;
        holder.start(QStringLiteral("flock"),
                     {QStringLiteral("--exclusive"), QStringLiteral("--no-fork"), planted,
                      QStringLiteral("sleep"), QStringLiteral("60")});
        QVERIFY(holder.waitForStarted());
        // The foreign lock must be in place before the check below, or the test would pass without
        // meeting it.
        QTRY_VERIFY(FlockInstanceLock(planted).acquire().anotherRunning);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        const InstanceLock::Check check = FlockInstanceLock().acquire();
        // The holder is ended before the result is looked at, so a failing check does not leave it
        // running.
        holder.kill();
        holder.waitForFinished();
        QVERIFY2(!check.error, check.error.value_or(std::string()).c_str());
        QVERIFY(!check.anotherRunning);
    }

    // A folder at the private folder's place that others could change, or could have put
    // there, is not used.
    void privateFolderMustBeTheUsersAlone_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a link to a folder of the user's") << "link";
        QTest::newRow("open to others") << "open";
        QTest::newRow("another user's") << "foreign";
    }
    void privateFolderMustBeTheUsersAlone() {
        QFETCH(QString, kind);
        if (kind == QLatin1String("foreign") && ::geteuid() != 0)
            QSKIP("needs root to give a folder to another user");
        WithoutRuntimeFolder place;
        QVERIFY(place.isValid());
        const QString folder = place.privateFolder();
        QTemporaryDir target;
        if (kind == QLatin1String("link")) {
            QVERIFY(QFile::link(target.path(), folder));
        } else {
            QVERIFY(QDir().mkdir(folder));
            const QByteArray name = QFile::encodeName(folder);
            QCOMPARE(::chmod(name.constData(), kind == QLatin1String("open") ? 0777 : 0700), 0);
            if (kind == QLatin1String("foreign"))
                QCOMPARE(::chown(name.constData(), Nobody, Nobody), 0);
        }
        // There is no further folder to turn to, so the answer is an error that starts with the
        // folder's path, and not a claim that another instance runs.
        const InstanceLock::Check check = FlockInstanceLock().acquire();
        QVERIFY(!check.anotherRunning);
        QVERIFY(check.error.has_value());
        QVERIFY2(base::fromUtf8(*check.error).startsWith(folder), check.error->c_str());
        // This looks through a link as well, so it also shows that no lock file was made in the
        // link's target.
        QVERIFY(!QFile::exists(folder + QStringLiteral("/quellmoor.lock")));
    }
};

QTEST_GUILESS_MAIN(TestInstanceLock)
#include "tst_instancelock.moc"

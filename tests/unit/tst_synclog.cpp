/*
 * Checks what the log puts on disk and what it tells the caller, byte for byte and word for word.
 * An entry goes from AppendLogEntry through a fake clock, a fake locale and the iconv encoding to
 * faked file operations, which can be told to fail at a chosen step but still leave real files in
 * a temporary folder. A test sets those failures first, appends once, then compares the returned
 * reason, the file's bytes and the fake's counters. An empty optional stands for success
 * throughout.
 */
#include "base/QtTextBridge.h"
#include "fakes/Fakes.h"
#include "log/SyncLog.h"
#include "platform/linux/IconvTextEncoding.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace base = quellmoor::base;

using namespace quellmoor::platform;
using namespace quellmoor::log;
using namespace quellmoor::fakes;

namespace {
using Kind = LogFileSystem::Kind;

// One log in a private folder over the faked file operations, with an entry there already.
struct LogRig {
    LogRig() {
        // The path can be set here because log is already built when this body runs. The earlier
        // entry gives a failed append something to damage, so tests can tell an untouched file
        // from an emptied one.
        log.LogPath = dir.filePath(QStringLiteral("log.dat"));
        QFile file(log.LogPath);
        if (file.open(QIODevice::WriteOnly))
            file.write(Earlier);
    }
    // Reads whatever LogPath names at the time of the call, so a test that moves the path reads
    // the new file. A file that cannot be opened gives the same empty array as an empty one.
    QByteArray content() const {
        QFile file(log.LogPath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    std::optional<QString> append() const {
        return base::qtReason(log.AppendLogEntry("    Connection Timed Out"));
    }
    // Both values go in with a single arg call, so a percent sign in the path is not taken for a
    // placeholder when the reason is filled in.
    QString failure(const QString& reason) const {
        return QStringLiteral("Cannot write to the log file %1: %2").arg(log.LogPath, reason);
    }

    // 127 bytes: 35 for the time line, 26 for the text and 66 for the rule, line ends included. A
    // cut after a failed write must therefore bring the file back to length 127.
    static inline const QByteArray Earlier = "::Thursday March 07 10:15:30 AM::\r\n"
                                             "    Connection Timed Out\r\n" +
                                             QByteArray(64, '-') + "\r\n";
    QTemporaryDir dir;
    // One second after the stamp in Earlier, so the appended entry differs from the one before it
    // in that digit alone and must match NextEntry.
    FakeClock clock{QDateTime(QDate(2024, 3, 7), QTime(10, 15, 31))};
    FakeLocale locale;
    FakeLogFiles files;
    IconvTextEncoding encoding;
    // Must stay the last member: it is built from the clock, locale, files and encoding above, and
    // members are built in the order they are declared.
    SyncLog log{clock, locale, files, encoding};
};
const QByteArray NextEntry = "::Thursday March 07 10:15:31 AM::\r\n"
                             "    Connection Timed Out\r\n" +
                             QByteArray(64, '-') + "\r\n";
} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data fills the table for the test of
// the same name, which then runs once per row with a fresh LogRig.
class TestSyncLog : public QObject {
    Q_OBJECT
private:
    static QByteArray readAll(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void firstEntryCreatesFileWithExactlyThreeLines() {
        QTemporaryDir dir;
        FakeClock clock(QDateTime(QDate(2024, 3, 7), QTime(10, 15, 30)));
        FakeLocale locale;
        FakeLogFiles files;
        IconvTextEncoding encoding;
        SyncLog log(clock, locale, files, encoding);
        log.LogPath = dir.filePath(QStringLiteral("log.dat"));
        QVERIFY(!log.AppendLogEntry("    Connection Timed Out"));
        const QByteArray expected = "::Thursday March 07 10:15:30 AM::\r\n"
                                    "    Connection Timed Out\r\n" +
                                    QByteArray(64, '-') + "\r\n";
        QCOMPARE(readAll(log.LogPath), expected);

        // The second entry must follow the first with a new stamp and no separator beyond the rule
        // line, which shows that the file is appended to and not rewritten.
        clock.advanceMs(1000);
        QVERIFY(!log.AppendLogEntry("    Connection Aborted by User"));
        QCOMPARE(readAll(log.LogPath), expected +
                                           "::Thursday March 07 10:15:31 AM::\r\n"
                                           "    Connection Aborted by User\r\n" +
                                           QByteArray(64, '-') + "\r\n");
    }

    void loggingOffTouchesNothing() {
        QTemporaryDir dir;
        FakeClock clock;
        FakeLocale locale;
        FakeLogFiles files;
        IconvTextEncoding encoding;
        SyncLog log(clock, locale, files, encoding);
        log.LogPath = dir.filePath(QStringLiteral("log.dat"));
        log.LogEnabled = false;
        // With logging off the call still reports success, and the file is not even created.
        QVERIFY(!log.AppendLogEntry("    Connection Timed Out"));
        QVERIFY(!QFile::exists(log.LogPath));
    }

    void unopenableFileReportsReason() {
        QTemporaryDir dir;
        FakeClock clock;
        FakeLocale locale;
        FakeLogFiles files;
        IconvTextEncoding encoding;
        SyncLog log(clock, locale, files, encoding);
        // A folder where the file should be cannot be opened for appending, even as root.
        log.LogPath = dir.filePath(QStringLiteral("log.dat"));
        QVERIFY(QDir().mkdir(log.LogPath));
        const std::optional<QString> error =
            base::qtReason(log.AppendLogEntry("    Connection Timed Out"));
        // The wording comes from the system here, so the test asks only for some text.
        QVERIFY(error.has_value());
        QVERIFY(!error->isEmpty());
    }

    void entryGoesInWholeOrNotAtAll_data() {
        QTest::addColumn<qint64>("room");
        QTest::addColumn<qint64>("step");
        QTest::addColumn<bool>("whole");
        // True where some bytes got in before the disk was full, so that they have to be removed
        // again.
        QTest::addColumn<bool>("cut");
        QTest::newRow("room for it") << qint64(-1) << qint64(-1) << true << false;
        QTest::newRow("taken in small pieces") << qint64(-1) << qint64(7) << true << false;
        QTest::newRow("exactly enough room") << NextEntry.size() << qint64(-1) << true << false;
        // Fifty bytes hold the 35 of the time line and 15 of the text line, so the fragment ends
        // in mid-line.
        QTest::newRow("full after a fragment") << qint64(50) << qint64(-1) << false << true;
        QTest::newRow("full after pieces") << qint64(50) << qint64(20) << false << true;
        QTest::newRow("one byte short") << NextEntry.size() - 1 << qint64(-1) << false << true;
        // Nothing was written, so there is nothing to cut and the file must not be truncated at
        // all.
        QTest::newRow("full before the first byte") << qint64(0) << qint64(-1) << false << false;
    }
    // A disk that fills up inside an entry leaves the file as it was before the entry, and
    // the error says so in the system's words, naming the file.
    void entryGoesInWholeOrNotAtAll() {
        QFETCH(qint64, room);
        QFETCH(qint64, step);
        QFETCH(bool, whole);
        QFETCH(bool, cut);
        LogRig rig;
        rig.files.room = room;
        rig.files.writeStep = step;
        const std::optional<QString> error = rig.append();
        if (whole) {
            QCOMPARE(error, std::nullopt);
            QCOMPARE(rig.content(), LogRig::Earlier + NextEntry);
        } else {
            QCOMPARE(error, rig.failure(QStringLiteral("No space left on device")));
            QCOMPARE(rig.content(), LogRig::Earlier);
        }
        // The list holds the length of each cut: exactly one, to 127, or none. A second cut, or
        // one to another length, fails here even if the content came out right.
        QCOMPARE(rig.files.truncations,
                 cut ? QList<qint64>{LogRig::Earlier.size()} : QList<qint64>{});
        QCOMPARE(rig.files.openHandles(), 0);
    }

    void anotherWriterWaitsForTheWholeEntry_data() {
        QTest::addColumn<qint64>("room");
        QTest::addColumn<qint64>("step");
        QTest::addColumn<bool>("whole");
        // At 20 bytes a write the 127-byte entry takes seven writes, so the other process arrives
        // with six still to come.
        QTest::newRow("arrives between the pieces of an entry") << qint64(-1) << qint64(20) << true;
        QTest::newRow("arrives between a fragment and its removal")
            << qint64(50) << qint64(-1) << false;
    }
    // Another process appends to the log just after this one's first write. Its entry goes
    // in after this one's, or after this one's fragment is gone, never inside or under them.
    void anotherWriterWaitsForTheWholeEntry() {
        QFETCH(qint64, room);
        QFETCH(qint64, step);
        QFETCH(bool, whole);
        const QByteArray other = "::Thursday March 07 10:15:31 AM::\r\n"
                                 "    Connection Aborted by User\r\n" +
                                 QByteArray(64, '-') + "\r\n";
        LogRig rig;
        rig.files.room = room;
        rig.files.writeStep = step;
        rig.files.otherWriterEntry = other;
        // Counted in writes: the other entry is tried once the first write is done. Were it let in
        // before a fragment was cut, the cut back to 127 would remove it too.
        rig.files.otherWriterAfterWrite = 1;
        const std::optional<QString> error = rig.append();
        QCOMPARE(error.has_value(), !whole);
        // When the disk is full, the other entry must directly follow the earlier one, with no
        // trace of the fragment between them.
        QCOMPARE(rig.content(), LogRig::Earlier + (whole ? NextEntry : QByteArray()) + other);
        QCOMPARE(rig.files.openHandles(), 0);
    }

    void fragmentThatCannotBeCutIsReported() {
        LogRig rig;
        rig.files.room = 10;
        rig.files.truncateError = "Input/output error";
        // Both reasons are told, the failed write first and then the failed cut, as the file may
        // now hold part of an entry.
        QCOMPARE(rig.append(), rig.failure(QStringLiteral(
                                   "No space left on device; the incomplete entry could not be "
                                   "removed: Input/output error")));
        QCOMPARE(rig.files.openHandles(), 0);
    }

    void nothingWrittenWithoutLockOrLength_data() {
        QTest::addColumn<bool>("lockFails");
        QTest::newRow("lock not granted") << true;
        QTest::newRow("length unknown") << false;
    }
    // Without the lock, or without the length the entry would start at, no cut could be made
    // safely: the entry is not begun, and the reason is told.
    void nothingWrittenWithoutLockOrLength() {
        QFETCH(bool, lockFails);
        LogRig rig;
        (lockFails ? rig.files.lockError : rig.files.lengthError) = "Input/output error";
        QCOMPARE(rig.append(), rig.failure(QStringLiteral("Input/output error")));
        QCOMPARE(rig.content(), LogRig::Earlier);
        // One in both rows: the lock is asked for even where the length is what fails, and a
        // refused lock is not tried again.
        QCOMPARE(rig.files.locks, 1);
        QCOMPARE(rig.files.openHandles(), 0);
    }

    void onlyRegularFileIsWritten_data() {
        QTest::addColumn<bool>("openFails");
        // The kind travels as an int and is cast back to Kind in the test.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("named pipe with a reader")
            << false << int(Kind::NamedPipe) << "it is a named pipe, not a regular file";
        QTest::newRow("device") << false << int(Kind::Device)
                                << "it is a device, not a regular file";
        // The open fails with "Permission denied" here, yet the expected reason names the pipe:
        // what stands at the path outranks the system's words, except for a regular or missing
        // file.
        QTest::newRow("named pipe, no reader")
            << true << int(Kind::NamedPipe) << "it is a named pipe, not a regular file";
        QTest::newRow("symbolic link")
            << true << int(Kind::SymbolicLink) << "it is a symbolic link, not a regular file";
        QTest::newRow("folder") << true << int(Kind::Folder)
                                << "it is a folder, not a regular file";
        QTest::newRow("anything else") << false << int(Kind::Other) << "it is not a regular file";
        QTest::newRow("socket") << true << int(Kind::Socket)
                                << "it is a socket, not a regular file";
        QTest::newRow("regular file, no right")
            << true << int(Kind::Regular) << "Permission denied";
        QTest::newRow("read-only file system")
            << true << int(Kind::Missing) << "Read-only file system";
    }
    // What the open found decides: the system's reason, or what stands there instead of a file.
    void onlyRegularFileIsWritten() {
        QFETCH(bool, openFails);
        QFETCH(int, kind);
        QFETCH(QString, reason);
        LogRig rig;
        // A failed open hands back no handle, only the kind and the error. A successful open of
        // the wrong kind does leave a handle, which the log must close without writing.
        if (openFails)
            rig.files.failedOpen =
                LogFileSystem::Opened{LogFileSystem::NoHandle, Kind(kind), "Permission denied"};
        else
            rig.files.openedKind = Kind(kind);
        // Reaches into failedOpen, which is set only when openFails is true, so a row with this
        // reason must have openFails true.
        if (reason == QLatin1String("Read-only file system"))
            rig.files.failedOpen->error = base::toUtf8(reason);
        QCOMPARE(rig.append(), rig.failure(reason));
        QCOMPARE(rig.content(), LogRig::Earlier);
        QCOMPARE(rig.files.openHandles(), 0);
    }

    void missingFolderIsMade_data() {
        QTest::addColumn<QString>("folderError");
        QTest::newRow("made") << QString();
        QTest::newRow("cannot be made") << "Permission denied";
    }
    // The state folder on a first run, or one removed since: made with the entry, or its own
    // failure told instead of the file's "No such file or directory".
    void missingFolderIsMade() {
        QFETCH(QString, folderError);
        LogRig rig;
        // Two levels are missing, state and quellmoor, yet one request to make the folder must do.
        const QString folder = rig.dir.filePath(QStringLiteral("state/quellmoor"));
        rig.log.LogPath = folder + QStringLiteral("/log.dat");
        if (!folderError.isEmpty())
            rig.files.folderError = base::toUtf8(folderError);
        const std::optional<QString> error = rig.append();
        QCOMPARE(rig.files.folderMakes, 1);
        if (folderError.isEmpty()) {
            QCOMPARE(error, std::nullopt);
            // The earlier entry lies at the old path, so the new file holds just this one.
            QCOMPARE(rig.content(), NextEntry);
        } else {
            QCOMPARE(error, rig.failure(QStringLiteral("the folder %1 cannot be created: %2")
                                            .arg(folder, folderError)));
        }
    }

    void closeErrorIsReported() {
        LogRig rig;
        // A system may report a failed write only at close, so an entry whose writes all succeeded
        // can still end in an error.
        rig.files.closeError = "Disk quota exceeded";
        QCOMPARE(rig.append(), rig.failure(QStringLiteral("Disk quota exceeded")));
    }

    // Start-up that stopped early leaves no path: the error says why, not "No file name".
    void noPathSaysSo() {
        LogRig rig;
        rig.log.LogPath.clear();
        const std::optional<QString> error = rig.append();
        QVERIFY(error.has_value());
        // The check before it returns from the test on an empty optional, so error can be
        // dereferenced here.
        QVERIFY2(error->contains(QLatin1String("no location")), qPrintable(*error));
        QCOMPARE(rig.files.opens, 0);
    }

    void entryIsInLocaleCharacterSet() {
        LogRig rig;
        rig.locale.charset = "ISO-8859-1";
        // In ISO-8859-1 the é is the single byte E9, while the euro sign has no place in that set
        // and becomes a question mark instead of stopping the entry.
        QVERIFY(!rig.log.AppendLogEntry("    Sync Failed: refusé (€)"));
        QCOMPARE(rig.content(), LogRig::Earlier +
                                    "::Thursday March 07 10:15:31 AM::\r\n"
                                    "    Sync Failed: refus\xe9 (?)\r\n" +
                                    QByteArray(64, '-') + "\r\n");
    }

    // A log with no folder writes nothing and says why.
    void logWithoutFolderSaysWhy() {
        LogRig rig;
        SyncLog& log = rig.log;
        log.placeIn(QString());
        QCOMPARE(log.LogPath, QString());
        QCOMPARE(base::qtReason(log.AppendLogEntry("Sync Complete")),
                 std::optional<QString>(
                     QStringLiteral("No entry was written: the log has no folder, as HOME "
                                    "and XDG_STATE_HOME are unset")));
        // The trailing slash must not be doubled in the path. Only the path text is compared;
        // nothing is written there.
        log.placeIn(QStringLiteral("/var/q/"));
        QCOMPARE(log.LogPath, QStringLiteral("/var/q/log.dat"));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestSyncLog)
#include "tst_synclog.moc"

#include "fakes/Fakes.h"
#include "log/AppFolder.h"
#include "log/LongTimestamp.h"
#include "log/SyncLog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestSyncLog : public QObject {
    Q_OBJECT
private:
    static QByteArray readAll(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void longTimestamp_data() {
        QTest::addColumn<QDateTime>("local");
        QTest::addColumn<QString>("expected");
        QTest::newRow("morning") << QDateTime(QDate(2024, 3, 7), QTime(10, 15, 30))
                                 << "Thursday March 07 10:15:30 AM";
        QTest::newRow("midnight") << QDateTime(QDate(2024, 1, 5), QTime(0, 0, 7))
                                  << "Friday January 05 12:00:07 AM";
        QTest::newRow("noon") << QDateTime(QDate(2024, 1, 5), QTime(12, 0, 0))
                              << "Friday January 05 12:00:00 PM";
        QTest::newRow("evening") << QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59))
                                 << "Thursday December 31 11:59:59 PM";
        QTest::newRow("one pm") << QDateTime(QDate(2026, 9, 30), QTime(13, 4, 5))
                                << "Wednesday September 30 01:04:05 PM";
    }
    void longTimestamp() {
        QFETCH(QDateTime, local);
        QFETCH(QString, expected);
        FakeLocale locale;
        QCOMPARE(::longTimestamp(local, locale), expected);
    }

    void longTimestampUsesLocaleSeparator() {
        FakeLocale locale;
        locale.separator = QStringLiteral(".");
        QCOMPARE(::longTimestamp(QDateTime(QDate(2024, 3, 7), QTime(10, 15, 30)), locale),
                 QStringLiteral("Thursday March 07 10.15.30 AM"));
    }

    void firstEntryCreatesFileWithExactlyThreeLines() {
        QTemporaryDir dir;
        FakeClock clock(QDateTime(QDate(2024, 3, 7), QTime(10, 15, 30)));
        FakeLocale locale;
        SyncLog log(clock, locale);
        log.LogPath = dir.filePath(QStringLiteral("log.dat"));
        QVERIFY(!log.AppendLogEntry(QStringLiteral("    Connection Timed Out")));
        const QByteArray expected = "::Thursday March 07 10:15:30 AM::\r\n"
                                    "    Connection Timed Out\r\n" +
                                    QByteArray(64, '-') + "\r\n";
        QCOMPARE(readAll(log.LogPath), expected);

        clock.advanceMs(1000);
        QVERIFY(!log.AppendLogEntry(QStringLiteral("    Connection Aborted by User")));
        QCOMPARE(readAll(log.LogPath), expected +
                                           "::Thursday March 07 10:15:31 AM::\r\n"
                                           "    Connection Aborted by User\r\n" +
                                           QByteArray(64, '-') + "\r\n");
    }

    void loggingOffTouchesNothing() {
        QTemporaryDir dir;
        FakeClock clock;
        FakeLocale locale;
        SyncLog log(clock, locale);
        log.LogPath = dir.filePath(QStringLiteral("log.dat"));
        log.LogEnabled = false;
        QVERIFY(!log.AppendLogEntry(QStringLiteral("    Connection Timed Out")));
        QVERIFY(!QFile::exists(log.LogPath));
    }

    void unopenableFileReportsReason() {
        QTemporaryDir dir;
        FakeClock clock;
        FakeLocale locale;
        SyncLog log(clock, locale);
        // A folder where the file should be cannot be opened for appending, even as root.
        log.LogPath = dir.filePath(QStringLiteral("log.dat"));
        QVERIFY(QDir().mkdir(log.LogPath));
        const MaybeError error = log.AppendLogEntry(QStringLiteral("    Connection Timed Out"));
        QVERIFY(error.has_value());
        QVERIFY(!error->isEmpty());
    }

    void appFolder_data() {
        QTest::addColumn<QString>("exeFolder");
        QTest::addColumn<bool>("writable");
        QTest::addColumn<QString>("stateHome");
        QTest::addColumn<QString>("expected");
        QTest::newRow("writable") << "/opt/q" << true << ""
                                  << "/opt/q/";
        QTest::newRow("root") << "/" << true << ""
                              << "/";
        QTest::newRow("trailing slash kept once") << "/opt/q/" << true << ""
                                                  << "/opt/q/";
        QTest::newRow("read-only, state home") << "/usr/bin" << false << "/s"
                                               << "/s/quellmoor/";
        QTest::newRow("read-only, no state home") << "/usr/bin" << false << ""
                                                  << "/home/u/.local/state/quellmoor/";
        QTest::newRow("relative state home ignored") << "/usr/bin" << false << "rel"
                                                     << "/home/u/.local/state/quellmoor/";
    }
    void appFolder() {
        QFETCH(QString, exeFolder);
        QFETCH(bool, writable);
        QFETCH(QString, stateHome);
        QFETCH(QString, expected);
        QCOMPARE(QuellmoorModule::appFolderFor(
                     {exeFolder, [=](const QString&) { return writable; }, stateHome, "/home/u"}),
                 expected);
    }
};

QTEST_GUILESS_MAIN(TestSyncLog)
#include "tst_synclog.moc"

// The command-line run over the faked sync: its exit code and its line follow what happened
// to the clock.

#include "app/CommandLineSync.h"
#include "fakes/FakeSync.h"

#include <QTemporaryDir>
#include <QTest>

namespace {
QString replyAt(const QString& time) {
    return QStringLiteral("\n61104 26-03-05 ") + time +
           QStringLiteral(" 00 0 0  50.0 UTC(NIST) * \n");
}

struct Rig : FakeSync {
    Rig() : FakeSync(QDateTime(QDate(2026, 3, 5), QTime(10, 0, 0, 200))) {
        log.LogPath = dir.filePath(QStringLiteral("log.dat"));
    }
    QTemporaryDir dir;
};
} // namespace

class TestCommandLineSync : public QObject {
    Q_OBJECT
private slots:
    // The reply is handled inside the connect wait, which then still runs out on its timeout:
    // the clock was set, and the run says so.
    void replyInsideWaitReportsTheClock_data() {
        QTest::addColumn<int>("setterKind");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("set") << int(ClockSetResult::Set)
                             << "    Sync Complete with 3603 seconds time difference" << 0;
        QTest::newRow("refused") << int(ClockSetResult::Refused)
                                 << "    Sync Failed: Operation not permitted" << 2;
        QTest::newRow("dry run") << int(ClockSetResult::NotSet)
                                 << "    Query Complete with 3603 seconds time difference" << 0;
    }
    void replyInsideWaitReportsTheClock() {
        QFETCH(int, setterKind);
        QFETCH(QString, line);
        QFETCH(int, exitCode);
        Rig rig;
        rig.setter.behaviour = ClockSetResult::Kind(setterKind);
        rig.pump.onPass(1, [&] {
            rig.connection.comeUp();
            rig.connection.receive(replyAt(QStringLiteral("10:00:03")));
        });
        CommandLineSync run(rig.sync);
        QCOMPARE(run.run(), exitCode);
        QCOMPARE(run.outcomeLine(), line);
        QCOMPARE(rig.display.text(DisplayFields::Field::Status),
                 QStringLiteral("Connection Timeout"));
    }

    void plainTimeoutStaysATimeout() {
        Rig rig;
        CommandLineSync run(rig.sync);
        QCOMPARE(run.run(), 1);
        QCOMPARE(run.outcome(), SyncOutcome::TimedOut);
        QCOMPARE(run.outcomeLine(), QStringLiteral("    Connection Timed Out"));
    }
};

QTEST_GUILESS_MAIN(TestCommandLineSync)
#include "tst_commandlinesync.moc"

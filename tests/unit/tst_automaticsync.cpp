#include "fakes/FakeSync.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quellmoor::log;
using namespace quellmoor::sync;
using namespace quellmoor::fakes;

// The sync the auto-update schedule starts, as the schedule meets it: the call returns at
// once, and the ending it tells (or does not tell) is what the schedule goes on from. The
// schedule's own tests fake the sync along these lines.
namespace {
struct Rig : FakeSync {
    Rig() : FakeSync(QDateTime(QDate(2026, 3, 5), QTime(10, 0))) {
        log.LogPath = dir.filePath(QStringLiteral("log.dat"));
    }
    QStringList logMessages() const { return logMessageLines(log.LogPath); }
    QList<SyncOutcome> outcomes() const {
        QList<SyncOutcome> told;
        for (const QList<QVariant>& arguments : finished)
            told.append(arguments.at(0).value<SyncOutcome>());
        return told;
    }

    QTemporaryDir dir;
    SignalRecorder finished{sync.finished};
};

const QString Aborted = QStringLiteral("    Connection Aborted by User");
const QString TimedOut = QStringLiteral("    Connection Timed Out");
} // namespace

class TestAutomaticSync : public QObject {
    Q_OBJECT
private slots:
    // A silent network: the sync waits for its connection, then times out within the minute.
    void silentNetworkTimesOut() {
        Rig rig;
        const qint64 start = rig.clock.monotonicMs();
        rig.sync.automaticSync();
        QCOMPARE(rig.sync.state(), ClockSync::State::Connecting);
        QVERIFY(rig.outcomes().isEmpty());
        rig.passDeadline();
        QVERIFY(rig.clock.monotonicMs() - start < 60'000);
        QCOMPARE(rig.outcomes(), QList<SyncOutcome>{SyncOutcome::TimedOut});
        QCOMPARE(rig.logMessages(), QStringList{TimedOut});
        QVERIFY(rig.messages.shown.isEmpty());
    }

    // No network: the ending says the connection could not be made, the one ending after which
    // a catch-up's sync is tried again.
    void unreachableNetworkEndsAsAFailedConnection() {
        Rig rig;
        rig.sync.automaticSync();
        rig.connection.fail(QStringLiteral("Network is unreachable"));
        QCOMPARE(rig.outcomes(), QList<SyncOutcome>{SyncOutcome::ConnectionFailed});
        QCOMPARE(rig.logMessages(),
                 QStringList{QStringLiteral("    Connection Failed: Network is unreachable")});
        QVERIFY(rig.messages.shown.isEmpty());
    }

    // A connection that cannot even be begun ends nothing: no ending is told, no box opens, and
    // the next call tries again.
    void connectionThatCannotBeginTellsNoEnding() {
        Rig rig;
        rig.connection.connectError = "Network unreachable";
        rig.sync.automaticSync();
        rig.sync.automaticSync();
        QCOMPARE(rig.connection.connectCalls, 2);
        QVERIFY(rig.outcomes().isEmpty());
        QVERIFY(rig.messages.shown.isEmpty());
        QVERIFY(rig.logMessages().isEmpty());
    }

    // Called while a sync by hand waits for its connection, the schedule's sync cancels it and
    // ends before the call returns; the interrupted wait times out later with an ending of its
    // own.
    void duringAWaitByHandItCancelsAndEndsAtOnce() {
        Rig rig;
        rig.sync.cmdSync_Click();
        rig.sync.automaticSync();
        QCOMPARE(rig.outcomes(), QList<SyncOutcome>{SyncOutcome::Aborted});
        QCOMPARE(rig.logMessages(), QStringList{Aborted});
        rig.passDeadline();
        QCOMPARE(rig.outcomes(), (QList<SyncOutcome>{SyncOutcome::Aborted, SyncOutcome::TimedOut}));
        QCOMPARE(rig.logMessages(), (QStringList{Aborted, TimedOut}));
        QCOMPARE(rig.connection.connectCalls, 1);
        QVERIFY(rig.messages.shown.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestAutomaticSync)
#include "tst_automaticsync.moc"

// The command-line run over the faked sync: its exit code and its line follow what happened
// to the clock.

#include "app/CommandLineSync.h"
#include "base/Signal.h"
#include "fakes/FakeSync.h"
#include "platform/linux/PollEventLoop.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <functional>

namespace base = quellmoor::base;

using namespace quellmoor::platform;
using namespace quellmoor::log;
using namespace quellmoor::ui;
using namespace quellmoor::app;
using namespace quellmoor::fakes;

namespace {
QString replyAt(const QString& time) {
    return QStringLiteral("\n61104 26-03-05 ") + time +
           QStringLiteral(" 00 0 0  50.0 UTC(NIST) * \n");
}

struct Rig : FakeSync {
    Rig() : FakeSync(QDateTime(QDate(2026, 3, 5), QTime(10, 0, 0, 200))) {
        log.LogPath = dir.filePath(QStringLiteral("log.dat")).toStdString();
    }
    // What the network does once the run waits in its event loop.
    void meanwhile(std::function<void()> happening) {
        subscription = kick->timeout.connect(std::move(happening));
        kick->start(std::chrono::milliseconds(0));
    }
    QTemporaryDir dir;
    PollEventLoop loop;
    std::unique_ptr<SingleShotTimer> kick = loop.makeTimer();
    base::Subscription subscription;
};
} // namespace

class TestCommandLineSync : public QObject {
    Q_OBJECT
private slots:
    // The reply right after the connection came up: the run waits for it in its own event
    // loop and says what became of the clock.
    void replyReportsTheClock_data() {
        QTest::addColumn<int>("setterKind");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("set") << int(ClockSetResult::Set)
                             << "Sync Complete with 3603 seconds time difference" << 0;
        QTest::newRow("refused") << int(ClockSetResult::Refused)
                                 << "Sync Failed: Operation not permitted" << 2;
        QTest::newRow("dry run") << int(ClockSetResult::NotSet)
                                 << "Query Complete with 3603 seconds time difference" << 0;
    }
    void replyReportsTheClock() {
        QFETCH(int, setterKind);
        QFETCH(QString, line);
        QFETCH(int, exitCode);
        Rig rig;
        rig.setter.behaviour = ClockSetResult::Kind(setterKind);
        rig.meanwhile([&] {
            rig.connection.comeUp();
            rig.connection.receive(replyAt(QStringLiteral("10:00:03")));
        });
        CommandLineSync run(rig.loop, rig.sync);
        QCOMPARE(run.run(), exitCode);
        QCOMPARE(QString::fromStdString(run.outcomeLine()), line);
        QCOMPARE(QString::fromStdString(rig.display.text(DisplayFields::Field::Status)),
                 line.section(QRegularExpression(QStringLiteral(" with |: ")), 0, 0));
    }

    // The command line's sync is given a zone that names nothing: its line, its log entry and
    // what it shows are those of a sync whose zone has a name, the zone's field aside.
    void anUnnamedZoneChangesNothingElse() {
        QStringList lines, logs, statuses;
        for (const QString& record : {QStringLiteral("Central European Standard Time"),
                                      base::fromUtf8(UnnamedTimeZone().standardNameRecord())}) {
            Rig rig;
            rig.timeZone.record = record;
            rig.meanwhile([&] {
                rig.connection.comeUp();
                rig.connection.receive(replyAt(QStringLiteral("10:00:03")));
            });
            CommandLineSync run(rig.loop, rig.sync);
            QCOMPARE(run.run(), 0);
            QCOMPARE(QString::fromStdString(rig.display.text(DisplayFields::Field::TimeZone)),
                     record);
            QFile log(QString::fromStdString(rig.log.LogPath));
            QVERIFY(log.open(QIODevice::ReadOnly));
            lines << QString::fromStdString(run.outcomeLine());
            logs << QString::fromUtf8(log.readAll());
            statuses << QString::fromStdString(rig.display.text(DisplayFields::Field::Status));
        }
        QVERIFY(UnnamedTimeZone().standardNameRecord().empty());
        QCOMPARE(lines.at(1), lines.at(0));
        QCOMPARE(logs.at(1), logs.at(0));
        QVERIFY(!logs.at(0).isEmpty());
        QCOMPARE(statuses.at(1), statuses.at(0));
    }

    void plainTimeoutStaysATimeout() {
        Rig rig;
        rig.meanwhile([&] { rig.passDeadline(); });
        CommandLineSync run(rig.loop, rig.sync);
        QCOMPARE(run.run(), 1);
        QCOMPARE(run.outcome(), SyncOutcome::TimedOut);
        QCOMPARE(QString::fromStdString(run.outcomeLine()), QStringLiteral("Connection Timed Out"));
    }
};

QTEST_GUILESS_MAIN(TestCommandLineSync)
#include "tst_commandlinesync.moc"

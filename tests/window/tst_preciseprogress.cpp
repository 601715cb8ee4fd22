// The precise sync as the main window shows it: run over the faked services against a simulated
// server, with the real window as its display. Every text it writes into a field is drawn
// whole, in the field's own font at the size the layout gives the field, and the estimate it
// shows while it runs holds the server's true offset.

#include "fakes/FakeSync.h"
#include "sync/PreciseSync.h"
#include "window/FrmMain.h"

#include <QFontMetrics>
#include <QLabel>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace quellmoor::log;
using namespace quellmoor::sync;
using namespace quellmoor::ui;
using namespace quellmoor::window;
using namespace quellmoor::fakes;

using Field = DisplayFields::Field;

namespace {

constexpr Field AllFields[] = {Field::TimeZone, Field::Time, Field::Status, Field::Difference,
                               Field::LastUpdated};

// The server's local time at the start; this clock's runs the offset behind it. In UTC, so
// that moving it by an offset keeps to plain arithmetic.
const QDateTime ServerLocalStart(QDate(2026, 3, 5), QTime(10, 0, 0, 123), Qt::UTC);

QString nistReplyAt(const QDateTime& utc) {
    return QStringLiteral("\n61117 ") + utc.toString(QStringLiteral("yy-MM-dd HH:mm:ss")) +
           QStringLiteral(" 00 0 0 123.4 UTC(NIST) *\n");
}

// Empty when the label draws all of its text inside itself, broken at word boundaries as it
// breaks it; otherwise what it would have needed.
QString overflowOf(const QLabel* label) {
    const QRect room = label->contentsRect();
    const QFontMetrics metrics(label->font(), label);
    const QRect needed =
        metrics.boundingRect(QRect(0, 0, room.width(), 100 * room.height()),
                             int(label->alignment()) | Qt::TextWordWrap, label->text());
    if (needed.width() <= room.width() && needed.height() <= room.height())
        return {};
    return QStringLiteral("%1 \"%2\" needs %3x%4, has %5x%6")
        .arg(label->objectName(), label->text())
        .arg(needed.width())
        .arg(needed.height())
        .arg(room.width())
        .arg(room.height());
}

struct Rig : FakeSync {
    explicit Rig(qint64 offsetMs)
        : FakeSync(ServerLocalStart.addMSecs(-offsetMs)),
          offsetMs(offsetMs), precise{{connection, clock, setter, timer, random, timeZone, locale,
                                       messages, window, log},
                                      {},
                                      EarliestReplyDate} {
        log.LogPath = dir.filePath(QStringLiteral("log.dat")).toStdString();
    }

    // Runs the precise sync to its end, each query answered within a millisecond or two, and
    // after every step notes what the fields show; `misbehave` may take over one query.
    SyncOutcome run(const std::function<bool(int query)>& misbehave = {}) {
        SignalRecorder finished(precise.finished);
        precise.start();
        note();
        int query = 0;
        for (int step = 0; step < 100 && finished.isEmpty(); ++step) {
            switch (precise.state()) {
            case PreciseSync::State::Connecting:
                if (misbehave && misbehave(++query))
                    break;
                clock.advanceMs(1);
                connection.comeUp();
                clock.advanceMs(1);
                connection.receive(nistReplyAt(clock.utcQDateTime().addMSecs(offsetMs)));
                break;
            case PreciseSync::State::Waiting:
            case PreciseSync::State::AwaitingReply:
                clock.advanceMs(timer.dueMs - clock.monotonicMs());
                timer.fire();
                break;
            case PreciseSync::State::Idle:
            case PreciseSync::State::SettingClock:
                break;
            }
            note();
        }
        return finished.isEmpty() ? SyncOutcome::Aborted
                                  : finished.constFirst().at(0).value<SyncOutcome>();
    }

    void note() {
        for (Field field : AllFields) {
            const QString overflow = overflowOf(window.label(field));
            if (!overflow.isEmpty() && !overflows.contains(overflow))
                overflows.append(overflow);
        }
        const QString status = QString::fromStdString(window.text(Field::Status));
        if (statuses.isEmpty() || statuses.constLast() != status)
            statuses.append(status);
        const QString difference = QString::fromStdString(window.text(Field::Difference));
        if (differences.isEmpty() || differences.constLast() != difference)
            differences.append(difference);
    }

    qint64 offsetMs;
    QTemporaryDir dir;
    FakeTimer timer{&clock};
    FrmMain window;
    PreciseSync precise;
    QStringList overflows;
    QStringList statuses;
    QStringList differences;
};

// "+3.343 s ±0.124 s": the offset and the uncertainty, in seconds.
const QRegularExpression
    EstimateShown(QStringLiteral("^([+-]\\d+(?:\\.\\d{3})?) s \u00b1(\\d+\\.\\d{3}) s$"));
const QRegularExpression ProgressShown(QStringLiteral("^Precise Sync: [0-8] of 8$"));

} // namespace

class TestPreciseProgress : public QObject {
    Q_OBJECT
private slots:
    void runsAtTheScaleAsked();
    void everyTextIsDrawnWhole_data();
    void everyTextIsDrawnWhole();
    void aFailedQueryLeavesNoEstimateBehind();
};

// The scaled run of this test is worth something only if the window is scaled.
void TestPreciseProgress::runsAtTheScaleAsked() {
    Rig rig(0);
    const double expected =
        qEnvironmentVariable("QUELLMOOR_EXPECTED_PIXEL_RATIO", QStringLiteral("1")).toDouble();
    QCOMPARE(rig.window.devicePixelRatioF(), expected);
}

// Offsets small and large, either way: a clock a few seconds out, one whose battery died
// (the epoch), one set far ahead.
void TestPreciseProgress::everyTextIsDrawnWhole_data() {
    QTest::addColumn<qint64>("offsetMs");
    QTest::newRow("3.343 s behind") << qint64(3'343);
    QTest::newRow("7 ms ahead") << qint64(-7);
    QTest::newRow("a day less a millisecond behind") << qint64(86'399'999);
    QTest::newRow("a day and more ahead") << qint64(-100'000'000);
    QTest::newRow("since the epoch")
        << QDateTime(QDate(1970, 1, 1), QTime(1, 0), Qt::UTC).msecsTo(ServerLocalStart);
    QTest::newRow("two centuries ahead") << qint64(-7'400'000'000'000);
}

void TestPreciseProgress::everyTextIsDrawnWhole() {
    QFETCH(qint64, offsetMs);
    Rig rig(offsetMs);
    QCOMPARE(rig.run(), SyncOutcome::Completed);
    QVERIFY2(rig.overflows.isEmpty(), qPrintable(rig.overflows.join(QStringLiteral("; "))));

    // The progress counted up, the estimate shown, and both gave way to the outcome.
    QCOMPARE(rig.statuses.constFirst(), QStringLiteral("Precise Sync: 0 of 8"));
    QCOMPARE(rig.statuses.constLast(), QStringLiteral("Sync Complete"));
    for (qsizetype i = 0; i + 1 < rig.statuses.size(); ++i)
        QVERIFY2(ProgressShown.match(rig.statuses.at(i)).hasMatch(),
                 qPrintable(rig.statuses.at(i)));
    QCOMPARE(rig.differences.constFirst(), QStringLiteral("--"));
    QVERIFY2(rig.differences.size() >= 3, qPrintable(rig.differences.join(QStringLiteral("; "))));
    QCOMPARE(rig.differences.constLast(),
             QString::number(std::llround(std::llabs(offsetMs) / 1000.0)) +
                 QStringLiteral(" seconds"));

    // Each estimate shown holds the true offset, within what it claims and the rounding of a
    // large one to whole seconds.
    for (qsizetype i = 1; i + 1 < rig.differences.size(); ++i) {
        const QString shown = rig.differences.at(i);
        const QRegularExpressionMatch estimate = EstimateShown.match(shown);
        QVERIFY2(estimate.hasMatch(), qPrintable(shown));
        const double error = std::abs(estimate.captured(1).toDouble() - offsetMs / 1000.0);
        QVERIFY2(error <= estimate.captured(2).toDouble() + 0.5, qPrintable(shown));
        if (std::llabs(offsetMs) < 86'400'000)
            QVERIFY2(error <= estimate.captured(2).toDouble() + 0.001, qPrintable(shown));
    }
}

// As after a one-query sync that fails, the time difference shows that nothing was found.
void TestPreciseProgress::aFailedQueryLeavesNoEstimateBehind() {
    Rig rig(2'345);
    const SyncOutcome ended = rig.run([&](int query) {
        if (query != 3)
            return false;
        rig.connection.fail(QStringLiteral("Connection refused"));
        return true;
    });
    QCOMPARE(ended, SyncOutcome::ConnectionFailed);
    QVERIFY2(EstimateShown.match(rig.differences.value(1)).hasMatch(),
             qPrintable(rig.differences.join(QStringLiteral("; "))));
    QCOMPARE(QString::fromStdString(rig.window.text(Field::Status)),
             QStringLiteral("Connection Failed"));
    QCOMPARE(QString::fromStdString(rig.window.text(Field::Difference)), QStringLiteral("--"));
}

QTEST_MAIN(TestPreciseProgress)
#include "tst_preciseprogress.moc"

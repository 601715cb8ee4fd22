#include "LoopUnderTest.h"
#include "MockTimeService.h"
#include "RealTimeService.h"
#include "fakes/Fakes.h"
#include "platform/linux/NullClockSetter.h"
#include "platform/linux/SettimeClockSetter.h"
#include "platform/linux/SystemClock.h"
#include "platform/linux/SystemClockSetter.h"
#include "platform/linux/TimedatedClockSetter.h"

#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QFile>
#include <QStandardPaths>
#include <QtTest>

#include <cerrno>
#include <cstring>

using namespace quellmoor::platform;
using namespace quellmoor::platform::testing;
using namespace quellmoor::fakes;
using quellmoor::base::UtcTime;
using std::chrono::floor;
using std::chrono::seconds;

namespace {
// A bit number, not a mask: mayChangeTheClock() shifts the capability set right by it and tests
// the lowest bit, so a set of 0x2000000 has the right and 0x1000000 does not.
constexpr int CapSysTime = 25;
// 64 bits wide because the products need it: a day back is -86400 * 1'000'000 = -86'400'000'000,
// far outside the range of an int.
constexpr qint64 UsPerSecond = 1'000'000;
const QString NtpRefusal = QStringLiteral("Automatic time synchronization is enabled");

// The effective capability set of this process has CAP_SYS_TIME. When the status cannot be
// read the answer is yes, so that nothing is tried that might move the clock.
bool mayChangeTheClock() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return true;
    // /proc files report no size, so they are read whole rather than up to atEnd().
    const QList<QByteArray> lines = status.readAll().split('\n');
    // The status file has one field per line; only the effective set counts, since that is what
    // the kernel checks when the clock is set. The permitted and bounding sets have lines of their
    // own and are passed over.
    for (const QByteArray& line : lines) {
        if (!line.startsWith("CapEff:"))
            continue;
        bool ok = false;
        // "CapEff:" is 7 characters long; what follows is a tab and hexadecimal digits without a
        // 0x prefix, hence the trimming and the explicit base 16.
        const qulonglong capabilities = line.mid(7).trimmed().toULongLong(&ok, 16);
        // The & binds tighter than the ||, so this reads: unparsable, or bit 25 set. A number that
        // cannot be read counts as having the right, in line with the cautious default.
        return !ok || (capabilities >> CapSysTime) & 1;
    }
    // No CapEff line was found at all, which again counts as having the right, so the callers
    // skip.
    return true;
}

// The path does not exist, so connecting fails with ENOENT; timedatedOnNoBusIsMissing() relies on
// exactly that error in the text it expects.
const std::string BusThatIsNowhere = "unix:path=/nonexistent/quellmoor-bus";

// The setters talk to the private bus through a connection of their own.
std::string addressOf(const MockTimeService& service) {
    return service.busAddress().toStdString();
}

std::string addressOf(const RealTimeService& service) {
    return service.busAddress().toStdString();
}

// Counts the rounds of the loop under test while it runs.
class LoopTicks {
public:
    // The timer fires once per start, so the handler starts it again after each count, which gives
    // a tick about every 50 ms for as long as the loop runs. The handler captures this, so the
    // object has to stay where it was constructed.
    explicit LoopTicks(EventLoop& loop) : timer_(loop.makeTimer()) {
        tick_ = timer_->timeout.connect([this] {
            ++count;
            timer_->start(std::chrono::milliseconds(50));
        });
        // The first start comes after the handler is connected; without it nothing would ever
        // fire, since the handler is what starts the later rounds.
        timer_->start(std::chrono::milliseconds(50));
    }
    int count = 0;

private:
    // Declared before the subscription, so it is destroyed after it: the handler, which uses this
    // timer, is disconnected first.
    std::unique_ptr<SingleShotTimer> timer_;
    quellmoor::base::Subscription tick_;
};

using Presence = MockTimeService::Parameters::Presence;

MockTimeService::Parameters withNtp(bool ntp) {
    MockTimeService::Parameters parameters;
    parameters.ntp = ntp;
    return parameters;
}

MockTimeService::Parameters withPresence(Presence presence) {
    MockTimeService::Parameters parameters;
    parameters.presence = presence;
    return parameters;
}
} // namespace

// Lets the data tables below carry these enums as column types, to be read back with QFETCH under
// the same type.
Q_DECLARE_METATYPE(Presence)
Q_DECLARE_METATYPE(ClockSetResult::Cause)

class ClockSettersTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase_data();
    void initTestCase();

    void nullSetterTouchesNothing();
    void settimeIsRefusedWithoutTheRight();

    // Qt Test runs the slots in the order of their declaration. The other setters on a bus are
    // given an address explicitly, so this stays the first test to open the system bus named by
    // the environment.
    void defaultBusIsTheSystemBusOfTheEnvironment();
    void timedatedGetsARelativeOffset_data();
    void timedatedGetsARelativeOffset();
    void timedatedOffsetFromTheRealClock();
    void timedatedRequestIsAnsweredFromTheEventLoop_data();
    void timedatedRequestIsAnsweredFromTheEventLoop();
    void timedatedAnswersWhileAnAnswerRunsANestedLoop();
    void timedatedRefusalSaysWhy_data();
    void timedatedRefusalSaysWhy();
    void timedatedAvailability_data();
    void timedatedAvailability();
    void activatableTimedatedIsStartedByTheCall();
    void timedatedThatFailsToStartIsMissing();
    void timedatedOnNoBusIsMissing();
    void realTimedatedRefusal_data();
    void realTimedatedRefusal();
    void automaticTimeIsSwitchedOff_data();
    void automaticTimeIsSwitchedOff();

    void systemSetterUsesTimedatedWhenOffered_data();
    void systemSetterUsesTimedatedWhenOffered();
    void systemSetterFallsBackToSettime_data();
    void systemSetterFallsBackToSettime();
    void systemSetterWhenTheServiceGoesWhileItWaits_data();
    void systemSetterWhenTheServiceGoesWhileItWaits();

private:
    // Shared by the tests that need an exact offset: the setter subtracts this clock's time from
    // the target, and because no real time enters, the difference is the number of seconds the
    // test added. Tests that end in clock_settime use a SystemClock instead, since their target
    // must be the real time.
    FakeClock clock_;
};

// Every case on the window's event loop and on the command line's.
void ClockSettersTest::initTestCase_data() {
    // These are global rows in Qt Test's sense: each test function runs once per row, multiplied
    // by its own data rows. timedatedGetsARelativeOffset(), with three rows of its own, therefore
    // runs three times on each loop.
    addLoopRows();
}

void ClockSettersTest::initTestCase() {
    // A skip in initTestCase() skips the whole run, not just this function, so a machine without
    // the tools reports skipped tests rather than failed ones.
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
        QSKIP("dbus-daemon is not installed");
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        QSKIP("/usr/bin/python3 is not installed");
}

void ClockSettersTest::nullSetterTouchesNothing() {
    MockTimeService service;
    QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
    // Even with a timedated on the system bus, nothing is asked of it.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", service.busAddress().toUtf8());

    NullClockSetter setter;
    const ClockSetResult result = setter.setUtc(clock_.utcNow().utc() + seconds(3600));
    QCOMPARE(result.kind, ClockSetResult::NotSet);
    QCOMPARE(QString::fromStdString(result.reason), QString());
    QCOMPARE(service.setTimeCalls().size(), 0);
}

void ClockSettersTest::settimeIsRefusedWithoutTheRight() {
    if (mayChangeTheClock())
        QSKIP("this process may set the clock; run it under setpriv --bounding-set=-sys_time");
    SettimeClockSetter setter;
    // The target is the current time cut to whole seconds. Even if the kernel accepted it, the
    // clock would move by about a second at the most.
    const ClockSetResult result = setter.setUtc(floor<seconds>(SystemClock().utcNow().utc()));
    QCOMPARE(result.kind, ClockSetResult::Refused);
    // The expected text is taken from strerror() at run time rather than written out, so it
    // follows the C library's own wording.
    QCOMPARE(QString::fromStdString(result.reason), QString::fromLocal8Bit(std::strerror(EPERM)));
}

// The first use of the system bus in this process: it must go where the environment says.
void ClockSettersTest::defaultBusIsTheSystemBusOfTheEnvironment() {
    MockTimeService service;
    QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", service.busAddress().toUtf8());

    LoopUnderTest loop;
    TimedatedClockSetter setter(clock_, loop.loop());
    QVERIFY(setter.isAvailable());
    QCOMPARE(setter.setUtc(clock_.utcNow().utc() + seconds(60)).kind, ClockSetResult::Set);
    QCOMPARE(service.setTimeCalls().size(), 1);
}

void ClockSettersTest::timedatedGetsARelativeOffset_data() {
    QTest::addColumn<qint64>("offsetSeconds");
    QTest::newRow("an hour ahead") << qint64(3600);
    QTest::newRow("a day back") << qint64(-86400);
    QTest::newRow("one second") << qint64(1);
}

void ClockSettersTest::timedatedGetsARelativeOffset() {
    QFETCH(qint64, offsetSeconds);
    MockTimeService service;
    QVERIFY2(service.isRunning(), qPrintable(service.errorString()));

    LoopUnderTest loop;
    TimedatedClockSetter setter(clock_, loop.loop(), addressOf(service));
    // The setter is given an absolute time and must turn it into a difference from its clock. An
    // hour ahead arrives as 3'600'000'000 microseconds, a day back as a negative number.
    const ClockSetResult result = setter.setUtc(clock_.utcNow().utc() + seconds(offsetSeconds));
    QCOMPARE(result.kind, ClockSetResult::Set);
    const QList<MockTimeService::SetTimeCall> calls = service.setTimeCalls();
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls[0].usecUtc, offsetSeconds * UsPerSecond);
    // With this flag the service adds the value to its own clock. Were it missing, 3'600'000'000
    // would be read as an absolute time, one hour after the epoch.
    QVERIFY(calls[0].relative);
    // Allows polkit to ask the user for a password instead of refusing straight away.
    QVERIFY(calls[0].interactive);
}

void ClockSettersTest::timedatedRequestIsAnsweredFromTheEventLoop_data() {
    QTest::addColumn<QString>("errorName");
    QTest::addColumn<int>("kind");
    QTest::newRow("set") << QString() << int(ClockSetResult::Set);
    QTest::newRow("refused") << QStringLiteral("org.freedesktop.DBus.Error.AccessDenied")
                             << int(ClockSetResult::Refused);
}

// A request returns at once; while the service takes its time (as with a password prompt),
// the event loop runs, and the answer comes from it, once.
void ClockSettersTest::timedatedRequestIsAnsweredFromTheEventLoop() {
    QFETCH(QString, errorName);
    QFETCH(int, kind);
    MockTimeService::Parameters parameters;
    // Long against the 50 ms of LoopTicks, so a loop that really runs during the wait has time for
    // several ticks, and short against the 10 seconds allowed for the answer.
    parameters.setTimeDelayMs = 600;
    parameters.errorName = errorName;
    parameters.errorMessage = QStringLiteral("Permission denied");
    MockTimeService service(parameters);
    QVERIFY2(service.isRunning(), qPrintable(service.errorString()));

    LoopUnderTest loop;
    TimedatedClockSetter setter(clock_, loop.loop(), addressOf(service));
    QList<ClockSetResult> answers;
    setter.requestUtc(clock_.utcNow().utc() + seconds(60),
                      [&](const ClockSetResult& result) { answers.append(result); });
    // The loop has not run since the request, so an answer here would mean that the setter had
    // blocked or called back from inside requestUtc().
    QVERIFY(answers.isEmpty());
    const LoopTicks ticks(loop.loop());
    QVERIFY(loop.waitFor([&] { return !answers.isEmpty(); }, 10'000));
    // An answer alone would not prove much: a setter that blocked the loop for the whole 600 ms
    // would deliver one too. A tick shows that other work went on in between.
    QVERIFY2(ticks.count >= 1, "the event loop did not run while the service took its time");
    QCOMPARE(int(answers.constFirst().kind), kind);
    if (kind == ClockSetResult::Refused)
        QCOMPARE(QString::fromStdString(answers.constFirst().reason),
                 QStringLiteral("Permission denied"));
    // Gives a mistaken second answer the time to arrive before the count is checked.
    loop.runFor(100);
    QCOMPARE(answers.size(), 1);
    QCOMPARE(service.setTimeCalls().size(), 1);
}

// An answer may run an event loop of its own, as a message box does: the time service's next
// answers still come inside it.
void ClockSettersTest::timedatedAnswersWhileAnAnswerRunsANestedLoop() {
    LoopUnderTest loop;
    if (loop.kind() == LoopKind::Poll)
        QSKIP("only the window runs event loops inside others");
    MockTimeService::Parameters parameters;
    parameters.setTimeDelayMs = 300;
    MockTimeService service(parameters);
    QVERIFY2(service.isRunning(), qPrintable(service.errorString()));

    TimedatedClockSetter setter(clock_, loop.loop(), addressOf(service));
    std::vector<int> answered;
    bool secondCameInside = false;
    // Both requests are sent before either is answered. The first answer records itself and then
    // waits in a nested loop, so the size reaches 2 only if the second answer is delivered while
    // the first callback is still on the stack.
    setter.requestUtc(clock_.utcNow().utc() + seconds(60), [&](const ClockSetResult&) {
        answered.push_back(1);
        secondCameInside = loop.waitFor([&] { return answered.size() == 2; }, 10'000);
    });
    setter.requestUtc(clock_.utcNow().utc() + seconds(61),
                      [&](const ClockSetResult&) { answered.push_back(2); });
    // The outer limit is longer than the inner one. If the second answer is held back, the inner
    // wait gives up after 10 seconds, the callback returns, and there is still time for the answer
    // to come; the next check then names the real cause instead of a plain timeout.
    QVERIFY(loop.waitFor([&] { return answered.size() == 2; }, 20'000));
    QVERIFY2(secondCameInside, "the second answer waited until the first one's loop ended");
    // The parentheses around the vector keep the macro from taking the comma inside the braces as
    // a separator of its arguments.
    QCOMPARE(answered, (std::vector<int>{1, 2}));
    QCOMPARE(service.setTimeCalls().size(), 2);
}

void ClockSettersTest::timedatedOffsetFromTheRealClock() {
    MockTimeService service;
    QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
    SystemClock systemClock;
    LoopUnderTest loop;
    TimedatedClockSetter setter(systemClock, loop.loop(), addressOf(service));

    // The real clock moves on between this reading and the setter's own, and the target is cut to
    // whole seconds, so the offset comes out a little under an hour. Read at .7 of a second and
    // again 0.1 s later, it is 3599.2 s, which is 800'000 microseconds off and well inside the 5
    // seconds allowed below.
    const UtcTime target = systemClock.utcNow().utc() + seconds(3600);
    QCOMPARE(setter.setUtc(floor<seconds>(target)).kind, ClockSetResult::Set);
    const QList<MockTimeService::SetTimeCall> calls = service.setTimeCalls();
    QCOMPARE(calls.size(), 1);
    QVERIFY2(qAbs(calls[0].usecUtc - 3600 * UsPerSecond) < 5 * UsPerSecond,
             qPrintable(QString::number(calls[0].usecUtc)));
}

void ClockSettersTest::timedatedRefusalSaysWhy_data() {
    QTest::addColumn<bool>("ntp");
    QTest::addColumn<QString>("errorName");
    QTest::addColumn<QString>("errorMessage");
    QTest::addColumn<QString>("reason");
    QTest::newRow("automatic sync on") << true << QString() << QString() << NtpRefusal;
    QTest::newRow("polkit says no")
        << false << QStringLiteral("org.freedesktop.DBus.Error.AccessDenied")
        << QStringLiteral("Permission denied") << QStringLiteral("Permission denied");
    // A message is shown, never obeyed: no line of its own in the log, nothing done to a
    // terminal.
    QTest::newRow("line ends and an escape in the message")
        << false << QStringLiteral("org.freedesktop.DBus.Error.AccessDenied")
        << QStringLiteral("denied\r\n::Friday March 06 10:00:00 AM::\r\n\x1b[2J")
        << QStringLiteral("denied\\x0d\\x0a::Friday March 06 10:00:00 AM::\\x0d\\x0a\\x1b[2J");
    QTest::newRow("no message: the error's name")
        << false << QStringLiteral("org.freedesktop.DBus.Error.Failed") << QString()
        << QStringLiteral("org.freedesktop.DBus.Error.Failed");
}

void ClockSettersTest::timedatedRefusalSaysWhy() {
    QFETCH(bool, ntp);
    QFETCH(QString, errorName);
    QFETCH(QString, errorMessage);
    QFETCH(QString, reason);
    MockTimeService::Parameters parameters = withNtp(ntp);
    parameters.errorName = errorName;
    parameters.errorMessage = errorMessage;
    MockTimeService service(parameters);
    QVERIFY2(service.isRunning(), qPrintable(service.errorString()));

    LoopUnderTest loop;
    TimedatedClockSetter setter(clock_, loop.loop(), addressOf(service));
    // trySetUtc() tells more than setUtc(): beside the result it says whether there was a service
    // to answer at all, which a refusal by itself does not show.
    const TimedatedClockSetter::Attempt attempt =
        setter.trySetUtc(clock_.utcNow().utc() + seconds(5));
    QCOMPARE(attempt.result.kind, ClockSetResult::Refused);
    // In the row with line ends, each CR, LF and ESC must come out as four visible characters,
    // such as \x0d, while the printable text between them stays as it was sent.
    QCOMPARE(QString::fromStdString(attempt.result.reason), reason);
    // Only the NTP refusal is told apart, by its error name.
    QCOMPARE(attempt.result.cause,
             ntp ? ClockSetResult::Cause::AutomaticTimeSync : ClockSetResult::Cause::Other);
    // A service that says no is present. Mixing this up with a missing one would make a refusal
    // look like a reason to try another way.
    QVERIFY(!attempt.serviceMissing);
    QCOMPARE(service.setTimeCalls().size(), 1);
}

void ClockSettersTest::timedatedAvailability_data() {
    QTest::addColumn<Presence>("presence");
    QTest::addColumn<bool>("available");
    QTest::newRow("running") << Presence::Running << true;
    QTest::newRow("activatable") << Presence::Activatable << true;
    QTest::newRow("absent") << Presence::Absent << false;
    // Listed, so worth a try; the try then tells that nothing answered.
    QTest::newRow("fails to start") << Presence::Broken << true;
}

void ClockSettersTest::timedatedAvailability() {
    QFETCH(Presence, presence);
    QFETCH(bool, available);
    MockTimeService service(withPresence(presence));
    QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
    LoopUnderTest loop;
    QCOMPARE(TimedatedClockSetter(clock_, loop.loop(), addressOf(service)).isAvailable(),
             available);
    QCOMPARE(TimedatedClockSetter(clock_, loop.loop(), BusThatIsNowhere).isAvailable(), false);
}

void ClockSettersTest::timedatedThatFailsToStartIsMissing() {
    MockTimeService service(withPresence(Presence::Broken));
    QVERIFY2(service.isRunning(), qPrintable(service.errorString()));

    LoopUnderTest loop;
    TimedatedClockSetter setter(clock_, loop.loop(), addressOf(service));
    const TimedatedClockSetter::Attempt attempt =
        setter.trySetUtc(clock_.utcNow().utc() + seconds(5));
    // The kind is the same as for a service that refuses; serviceMissing is what tells the two
    // apart. systemSetterFallsBackToSettime() uses the same broken service and expects
    // clock_settime to be asked.
    QCOMPARE(attempt.result.kind, ClockSetResult::Refused);
    QVERIFY(attempt.serviceMissing);
    QVERIFY(!attempt.result.reason.empty());
}

// Nothing is asked where there is no bus: the attempt says so, and the request and the switch
// of automatic time answer at once with the same words.
void ClockSettersTest::timedatedOnNoBusIsMissing() {
    LoopUnderTest loop;
    TimedatedClockSetter setter(clock_, loop.loop(), BusThatIsNowhere);
    const QString reason = QStringLiteral("The system bus cannot be reached: ") +
                           QString::fromLocal8Bit(std::strerror(ENOENT));
    const TimedatedClockSetter::Attempt attempt =
        setter.trySetUtc(clock_.utcNow().utc() + seconds(5));
    QCOMPARE(attempt.result.kind, ClockSetResult::Refused);
    QCOMPARE(QString::fromStdString(attempt.result.reason), reason);
    QVERIFY(attempt.serviceMissing);

    // No loop runs between the two requests and the count, so both callbacks have been called from
    // inside the request functions. A caller must therefore be ready for its callback before the
    // request returns, as well as later from the loop.
    std::vector<ClockSetResult> answers;
    setter.requestUtc(clock_.utcNow().utc() + seconds(5),
                      [&](const ClockSetResult& answer) { answers.push_back(answer); });
    setter.requestAutomaticTimeOff(
        [&](const ClockSetResult& answer) { answers.push_back(answer); });
    QCOMPARE(answers.size(), std::size_t(2));
    for (const ClockSetResult& answer : answers) {
        QCOMPARE(answer.kind, ClockSetResult::Refused);
        QCOMPARE(QString::fromStdString(answer.reason), reason);
    }
}

void ClockSettersTest::realTimedatedRefusal_data() {
    QTest::addColumn<bool>("automaticSync");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<ClockSetResult::Cause>("cause");
    QTest::newRow("automatic time on")
        << true << NtpRefusal << ClockSetResult::Cause::AutomaticTimeSync;
    // timedated would set the clock itself here, and cannot: it runs without CAP_SYS_TIME.
    QTest::newRow("automatic time off")
        << false << QStringLiteral("Failed to set local time: Operation not permitted")
        << ClockSetResult::Cause::Other;
}

// The real systemd-timedated, on a private bus, answering the setter as it answers on a
// desktop that keeps its clock in step by NTP, and as it does where it may not set it.
void ClockSettersTest::realTimedatedRefusal() {
    QFETCH(bool, automaticSync);
    QFETCH(QString, reason);
    QFETCH(ClockSetResult::Cause, cause);
    RealTimeService service({automaticSync});
    // Asked before isRunning(), because the two end differently: a machine that cannot offer the
    // real service skips the test, while a service that should run and does not is a failure.
    if (service.unavailable())
        QSKIP(qPrintable(service.errorString()));
    QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
    // Must hold before anything is asked: the request below is for a shift of 30 seconds, and a
    // daemon with the right to do so would move the machine's clock.
    QVERIFY(!service.daemonMayChangeTheClock());

    LoopUnderTest loop;
    TimedatedClockSetter setter(clock_, loop.loop(), addressOf(service));
    QVERIFY(setter.isAvailable());
    const TimedatedClockSetter::Attempt attempt =
        setter.trySetUtc(clock_.utcNow().utc() + seconds(30));
    QCOMPARE(attempt.result.kind, ClockSetResult::Refused);
    QCOMPARE(QString::fromStdString(attempt.result.reason), reason);
    QCOMPARE(attempt.result.cause, cause);
    QVERIFY(!attempt.serviceMissing);
}

void ClockSettersTest::automaticTimeIsSwitchedOff_data() {
    QTest::addColumn<bool>("real");
    QTest::newRow("stand-in") << false;
    QTest::newRow("real timedated") << true;
}

// SetNTP(false), allowed to ask for a password: then SetTime is no longer refused for
// automatic time (the real timedated, without the right to set the clock, then says so).
void ClockSettersTest::automaticTimeIsSwitchedOff() {
    QFETCH(bool, real);
    MockTimeService::Parameters parameters;
    parameters.ntp = true;
    // Just one of the two is created, depending on the row. Both live to the end of the test,
    // because the setter and the connection below depend on the bus they keep running.
    std::unique_ptr<MockTimeService> standIn;
    std::unique_ptr<RealTimeService> timedated;
    // QDBusConnection has no default constructor, so the variable starts out with a placeholder
    // and is assigned the service's connection in whichever branch runs.
    QDBusConnection bus = QDBusConnection(QString());
    std::string address;
    if (real) {
        timedated = std::make_unique<RealTimeService>(RealTimeService::Parameters{true});
        if (timedated->unavailable())
            QSKIP(qPrintable(timedated->errorString()));
        QVERIFY2(timedated->isRunning(), qPrintable(timedated->errorString()));
        // As in realTimedatedRefusal(), this comes before the first request, since the real daemon
        // is about to be asked for a shift of 30 seconds.
        QVERIFY(!timedated->daemonMayChangeTheClock());
        bus = timedated->connection();
        address = addressOf(*timedated);
    } else {
        standIn = std::make_unique<MockTimeService>(parameters);
        QVERIFY2(standIn->isRunning(), qPrintable(standIn->errorString()));
        bus = standIn->connection();
        address = addressOf(*standIn);
    }
    LoopUnderTest loop;
    TimedatedClockSetter setter(clock_, loop.loop(), address);
    // The starting point: automatic time is on and is the reason for the refusal. Without this
    // check, the different outcome at the end would not show that the switch had any effect.
    QCOMPARE(setter.trySetUtc(clock_.utcNow().utc() + seconds(30)).result.cause,
             ClockSetResult::Cause::AutomaticTimeSync);

    std::optional<ClockSetResult> answer;
    setter.requestAutomaticTimeOff([&](const ClockSetResult& result) { answer = result; });
    QVERIFY(loop.waitFor([&] { return answer.has_value(); }, 20'000));
    // The switch reports through the same result type as setting the time, so Set here means that
    // automatic time was turned off; no clock has been changed yet.
    QVERIFY2(answer->kind == ClockSetResult::Set, answer->reason.c_str());
    // A plain call: a QDBusInterface would introspect the service and keep what it learnt.
    QDBusMessage get = QDBusMessage::createMethodCall(
        TimedatedClockSetter::Service, TimedatedClockSetter::ObjectPath,
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QString(TimedatedClockSetter::Interface) << QStringLiteral("NTP");
    // Read over the service's own test connection and not through the setter, so the property
    // confirms the change independently of what the setter reported.
    const QDBusReply<QDBusVariant> ntp = bus.call(get);
    QVERIFY2(ntp.isValid(), qPrintable(ntp.error().message()));
    QCOMPARE(ntp.value().variant().toBool(), false);

    const ClockSetResult after = setter.trySetUtc(clock_.utcNow().utc() + seconds(30)).result;
    QCOMPARE(after.cause, ClockSetResult::Cause::Other);
    if (real)
        QVERIFY2(after.kind == ClockSetResult::Refused &&
                     after.reason.find("not permitted") != std::string::npos,
                 after.reason.c_str());
    else
        QCOMPARE(after.kind, ClockSetResult::Set);
}

void ClockSettersTest::activatableTimedatedIsStartedByTheCall() {
    MockTimeService service(withPresence(Presence::Activatable));
    QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
    // Has to be checked before the setter's call, or the later check could not show that the call
    // was what started the service.
    QVERIFY(!service.isServiceRegistered());

    LoopUnderTest loop;
    TimedatedClockSetter setter(clock_, loop.loop(), addressOf(service));
    QCOMPARE(setter.setUtc(clock_.utcNow().utc() + seconds(-30)).kind, ClockSetResult::Set);
    QVERIFY(service.isServiceRegistered());
    const QList<MockTimeService::SetTimeCall> calls = service.setTimeCalls();
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls[0].usecUtc, -30 * UsPerSecond);
}

void ClockSettersTest::systemSetterUsesTimedatedWhenOffered_data() {
    QTest::addColumn<bool>("ntp");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("set") << false << int(ClockSetResult::Set) << QString();
    // The refusal stands: clock_settime is not tried behind timedated's back.
    QTest::newRow("refused") << true << int(ClockSetResult::Refused) << NtpRefusal;
}

void ClockSettersTest::systemSetterUsesTimedatedWhenOffered() {
    QFETCH(bool, ntp);
    QFETCH(int, kind);
    QFETCH(QString, reason);
    MockTimeService service(withNtp(ntp));
    QVERIFY2(service.isRunning(), qPrintable(service.errorString()));

    LoopUnderTest loop;
    SystemClockSetter setter(clock_, loop.loop(), addressOf(service));
    const ClockSetResult result = setter.setUtc(clock_.utcNow().utc() + seconds(3600));
    QCOMPARE(int(result.kind), kind);
    QCOMPARE(QString::fromStdString(result.reason), reason);
    // The call is recorded in the refused row too, which shows that the refusal came from the
    // service and not from the setter's own judgement.
    const QList<MockTimeService::SetTimeCall> calls = service.setTimeCalls();
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls[0].usecUtc, 3600 * UsPerSecond);

    // The program's way, answered from the loop: the same.
    std::optional<ClockSetResult> requested;
    setter.requestUtc(clock_.utcNow().utc() + seconds(-60),
                      [&](const ClockSetResult& answer) { requested = answer; });
    QVERIFY(loop.waitFor([&] { return requested.has_value(); }, 10'000));
    QCOMPARE(int(requested->kind), kind);
    QCOMPARE(QString::fromStdString(requested->reason), reason);
    QCOMPARE(service.setTimeCalls().size(), 2);
    // The list keeps the calls in order: index 0 is the blocking call with +3600 s, index 1 this
    // request with -60 s, that is -60'000'000 microseconds.
    QCOMPARE(service.setTimeCalls()[1].usecUtc, -60 * UsPerSecond);
}

void ClockSettersTest::systemSetterFallsBackToSettime_data() {
    QTest::addColumn<bool>("busExists");
    QTest::addColumn<Presence>("presence");
    QTest::newRow("no system bus") << false << Presence::Absent;
    QTest::newRow("bus without timedated") << true << Presence::Absent;
    QTest::newRow("timedated fails to start") << true << Presence::Broken;
}

// Without the right to set the clock, clock_settime refuses; its reason shows it was asked.
void ClockSettersTest::systemSetterFallsBackToSettime() {
    QFETCH(bool, busExists);
    QFETCH(Presence, presence);
    if (mayChangeTheClock())
        QSKIP("this process may set the clock; run it under setpriv --bounding-set=-sys_time");
    MockTimeService service(withPresence(presence));
    QVERIFY2(service.isRunning(), qPrintable(service.errorString()));

    // The real clock, because the target goes on to clock_settime here: a time taken from the fake
    // clock would be an absolute time that has nothing to do with the machine's.
    SystemClock systemClock;
    LoopUnderTest loop;
    SystemClockSetter setter(systemClock, loop.loop(),
                             busExists ? addressOf(service) : BusThatIsNowhere);
    const ClockSetResult result = setter.setUtc(floor<seconds>(systemClock.utcNow().utc()));
    QCOMPARE(result.kind, ClockSetResult::Refused);
    QCOMPARE(QString::fromStdString(result.reason), QString::fromLocal8Bit(std::strerror(EPERM)));

    std::optional<ClockSetResult> requested;
    // The same fallback along the request path. The wait returns at once if the answer has already
    // come inside the call, so the test holds whether it is immediate or not.
    setter.requestUtc(floor<seconds>(systemClock.utcNow().utc()),
                      [&](const ClockSetResult& answer) { requested = answer; });
    QVERIFY(loop.waitFor([&] { return requested.has_value(); }, 10'000));
    QCOMPARE(requested->kind, ClockSetResult::Refused);
    QCOMPARE(QString::fromStdString(requested->reason),
             QString::fromLocal8Bit(std::strerror(EPERM)));
}

void ClockSettersTest::systemSetterWhenTheServiceGoesWhileItWaits_data() {
    QTest::addColumn<bool>("busEnds");
    QTest::addColumn<QString>("reason");
    // Nothing could answer, so clock_settime is tried, which refuses without the right.
    QTest::newRow("the bus ends") << true << QString::fromLocal8Bit(std::strerror(EPERM));
    // The service may have set the clock before it ended: the bus's words stand, as a refusal.
    QTest::newRow("the service ends")
        << false
        << QStringLiteral("Message recipient disconnected from message bus without replying");
}

// What timedated was asked while it, or the bus, ended. The ended connection is watched no
// more, and the setter, asked again, goes straight to clock_settime.
void ClockSettersTest::systemSetterWhenTheServiceGoesWhileItWaits() {
    QFETCH(bool, busEnds);
    QFETCH(QString, reason);
    if (mayChangeTheClock())
        QSKIP("this process may set the clock; run it under setpriv --bounding-set=-sys_time");
    // A minute is longer than all the waits below put together, so the only thing that can end the
    // request within the test is the stop of the service or the bus.
    MockTimeService::Parameters parameters;
    // The stand-in answers nothing, not even the test, while it waits.
    parameters.setTimeDelayMs = 60'000;
    MockTimeService service(parameters);
    QVERIFY2(service.isRunning(), qPrintable(service.errorString()));

    LoopUnderTest loop;
    SystemClock systemClock;
    SystemClockSetter setter(systemClock, loop.loop(), addressOf(service));
    std::vector<ClockSetResult> answers;
    setter.requestUtc(floor<seconds>(systemClock.utcNow().utc()),
                      [&](const ClockSetResult& answer) { answers.push_back(answer); });
    QVERIFY(loop.waitFor([&] { return service.setTimeCallsReceived() == 1; }, 20'000));
    QVERIFY(answers.empty());
    if (busEnds)
        service.stopBus();
    else
        service.stopService();
    QVERIFY(loop.waitFor([&] { return !answers.empty(); }, 10'000));
    QCOMPARE(answers.front().kind, ClockSetResult::Refused);
    QCOMPARE(QString::fromStdString(answers.front().reason), reason);
    // Time for a second answer to turn up, for instance one from the lost call and another from
    // the fallback, before exactly one is required.
    loop.runFor(200);
    QCOMPARE(answers.size(), std::size_t(1));
    // Asked again only where the bus is gone. That row's expected reason is the text for EPERM, so
    // the same words from the blocking call show that it reached clock_settime.
    if (busEnds)
        QCOMPARE(QString::fromStdString(
                     setter.setUtc(floor<seconds>(systemClock.utcNow().utc())).reason),
                 reason);
}

// Runs on a QCoreApplication, so no display is needed. The include after it brings in the
// meta-object code for the Q_OBJECT class defined in this source file.
QTEST_GUILESS_MAIN(ClockSettersTest)
#include "tst_clocksetters.moc"

// The whole handling of a reply, over the faked services: once the connection is up, the
// input scripts what the network and the user do (pieces of data, the peer's close, the
// reply deadline, time passing, a cancel). Whatever the script, the sync ends in exactly one
// outcome, writes one whole, printable log entry for it, sets the clock only from a
// well-formed reply, and moves it only when it says "Sync Complete".
//
// Input: one byte of settings (bits 0-1 how the clock setter answers, bit 2 logging off),
// then operations of one byte each, some followed by their argument bytes.

#include "FuzzCheck.h"
#include "ReplyOracle.h"

#include "fakes/FakeSync.h"
#include "sync/SyncTexts.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdlib>

using namespace quellmoor::platform;
using namespace quellmoor::log;
using namespace quellmoor::sync;
using namespace quellmoor::ui;
using namespace quellmoor::fakes;

namespace {
constexpr int MaxOperations = 64;
// The fake's local time, an hour ahead of UTC.
const QDateTime LocalStart(QDate(2026, 3, 5), QTime(10, 0, 0, 200));

class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool atEnd() const { return at_ >= size_; }
    uint8_t next() { return atEnd() ? 0 : data_[at_++]; }
    QString text(size_t length) {
        const size_t taken = std::min(length, size_ - std::min(at_, size_));
        const QString result =
            QString::fromLatin1(reinterpret_cast<const char*>(data_ + at_), qsizetype(taken));
        at_ += taken;
        return result;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

struct Outcome {
    SyncOutcome kind;
    QString logMessage;
    QString handled; // everything the network had delivered when the outcome came
};

QString logFolder() {
    static QTemporaryDir dir;
    return dir.path();
}

// The log holds exactly the one entry for `message`: stamp, message, separator, each ending
// in CR LF, every byte printable.
void checkLog(const QByteArray& log, const QString& message) {
    static const QRegularExpression Stamp(
        QStringLiteral("^::[A-Z][a-z]+day [A-Z][a-z]+ (0[1-9]|[12][0-9]|3[01]) (0[1-9]|1[0-2]):"
                       "[0-5][0-9]:[0-5][0-9] (AM|PM)::$"));
    const QString text = QString::fromLatin1(log);
    FUZZ_REQUIRE(text.endsWith(QLatin1String("\r\n")), text);
    const QStringList lines = text.chopped(2).split(QLatin1String("\r\n"));
    FUZZ_REQUIRE(lines.size() == 3, text);
    FUZZ_REQUIRE(Stamp.match(lines.at(0)).hasMatch(), text);
    FUZZ_REQUIRE(lines.at(1) == QString::fromStdString(logText(SyncTexts::EntryIndent)) + message,
                 text + " for " + message);
    FUZZ_REQUIRE(lines.at(2) == QString(64, u'-'), text);
    for (QChar c : lines.at(1))
        FUZZ_REQUIRE(c.unicode() >= 0x20 && c.unicode() <= 0x7E, text);
}

// A value handed to the clock setter comes from a usable reply (well formed, healthy, not
// dated before the earliest day), and is the middle of the second it names plus the time
// since its time of day came (its 24th character, or the last bytes of a shorter reply): the
// connection here comes up at once, so the trip adds nothing.
void checkSetterCall(const QDateTime& value, qint64 calledAtMs, qint64 timeCameAtMs,
                     const QString& handled, const QDate& earliest) {
    const std::optional<QDateTime> named = ReplyOracle::usableUtc(handled, earliest);
    FUZZ_REQUIRE(named.has_value(), "clock set from a reply that is not usable: " + handled);
    const qint64 sinceTimeCame = timeCameAtMs < 0 ? 0 : calledAtMs - timeCameAtMs;
    const QDateTime expected = named->addMSecs(500 + sinceTimeCame);
    FUZZ_REQUIRE(value == expected, value.toString(Qt::ISODateWithMs) + " for " + handled +
                                        ", not " + expected.toString(Qt::ISODateWithMs));
}
// One faked sync, connected and waiting for its reply, with what has happened to it since.
struct Run {
    explicit Run(uint8_t settings) : rig(LocalStart) {
        rig.log.LogPath = (logFolder() + QStringLiteral("/log.dat")).toStdString();
        QFile::remove(QString::fromStdString(rig.log.LogPath));
        rig.log.LogEnabled = (settings & 4) == 0;
        constexpr ClockSetResult::Kind Behaviours[] = {ClockSetResult::Set, ClockSetResult::NotSet,
                                                       ClockSetResult::Refused,
                                                       ClockSetResult::Set};
        rig.setter.behaviour = Behaviours[settings & 3];
        finishing = rig.sync.finished.connect([this](SyncOutcome kind, const std::string& message) {
            outcomes.append({kind, QString::fromStdString(message), delivered});
        });
        rig.syncConnected();
        FUZZ_REQUIRE(status() == QString::fromStdString(uiText(SyncTexts::Connected)), status());
        earliest = quellmoor::base::toQDate(rig.sync.earliestReplyDate());
        utcAtStart = rig.clock.utcQDateTime();
    }

    QString status() const {
        return QString::fromStdString(rig.display.text(DisplayFields::Field::Status));
    }
    // Once closed, by either end, a connection delivers nothing more.
    bool open() const { return rig.connection.State() == Connection::Phase::Connected; }
    void deliver(const QString& data) {
        if (!open())
            return;
        const bool timeHadCome = delivered.size() >= 24;
        delivered += data;
        if (!data.isEmpty() && !timeHadCome)
            timeCameAtMs = rig.clock.monotonicMs();
        rig.connection.receive(data);
    }
    // Time passes as it does for the program: the sync's deadline comes when it is due.
    void advance(qint64 ms) {
        const qint64 until = rig.clock.monotonicMs() + ms;
        if (rig.deadlineTimer.isActive() && rig.deadlineTimer.dueMs <= until)
            rig.passDeadline();
        rig.clock.advanceMs(until - rig.clock.monotonicMs());
        elapsedMs += ms;
    }

    FakeSync rig;
    quellmoor::base::Subscription finishing;
    QString delivered;
    QList<Outcome> outcomes;
    QDate earliest;
    QDateTime utcAtStart;
    qint64 elapsedMs = 0;
    qint64 timeCameAtMs = -1;
};

void play(Input& input, Run& run) {
    for (int operation = 0; operation < MaxOperations && !input.atEnd(); ++operation) {
        switch (input.next() % 6) {
        case 0: // a piece of data
            run.deliver(input.text(input.next() % 64));
            break;
        case 1:
            if (run.open())
                run.rig.connection.peerCloses();
            break;
        case 2:
            if (run.rig.deadlineTimer.isActive())
                run.rig.deadlineTimer.fire();
            break;
        case 3:
            run.advance(qint64(input.next()) * 40);
            break;
        case 4: // the user cancels, which the button offers only while connected
            if (run.open())
                run.rig.sync.cmdSync_Click();
            break;
        case 5: { // a flood of one character
            const qsizetype length = qsizetype(input.next()) * 40;
            run.deliver(QString(length, QChar(input.next())));
            break;
        }
        }
        FUZZ_REQUIRE(run.outcomes.size() <= 1,
                     "a second outcome: " + run.outcomes.last().logMessage);
    }
}

void checkClock(const Run& run, const Outcome& outcome) {
    const FakeClockSetter& setter = run.rig.setter;
    FUZZ_REQUIRE(setter.calls.size() <= 1, QString::number(setter.calls.size()));
    for (qsizetype call = 0; call < setter.calls.size(); ++call)
        checkSetterCall(setter.calls.at(call), setter.callTimesMs.at(call), run.timeCameAtMs,
                        outcome.handled, run.earliest);
    if (outcome.kind == SyncOutcome::Completed || outcome.kind == SyncOutcome::Queried)
        FUZZ_REQUIRE(ReplyOracle::usableUtc(outcome.handled, run.earliest).has_value(),
                     "a time from a reply that is not well formed: " + outcome.handled);
    if (run.rig.clock.utcQDateTime() != run.utcAtStart.addMSecs(run.elapsedMs)) {
        FUZZ_REQUIRE(outcome.kind == SyncOutcome::Completed, outcome.logMessage);
        FUZZ_REQUIRE(run.status() == QString::fromStdString(uiText(SyncTexts::Complete)),
                     run.status());
    }
}

void checkLogFile(const Run& run, const Outcome& outcome) {
    QFile log(QString::fromStdString(run.rig.log.LogPath));
    if (run.rig.log.LogEnabled) {
        FUZZ_REQUIRE(log.open(QIODevice::ReadOnly), log.errorString());
        checkLog(log.readAll(), outcome.logMessage);
    } else {
        FUZZ_REQUIRE(!log.exists(), "a log written while logging was off");
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input input(data, size);
    Run run(input.next());
    play(input, run);
    // The script may end with the sync still waiting: its deadline then comes.
    if (run.outcomes.isEmpty()) {
        FUZZ_REQUIRE(run.rig.deadlineTimer.isActive(), "a wait for a reply without a deadline");
        run.rig.deadlineTimer.fire();
    }
    FUZZ_REQUIRE(run.outcomes.size() == 1, QString::number(run.outcomes.size()) + " outcomes");
    FUZZ_REQUIRE(run.rig.connection.State() == Connection::Phase::Closed,
                 phaseName(run.rig.connection.State()));
    checkClock(run, run.outcomes.constFirst());
    checkLogFile(run, run.outcomes.constFirst());
    return 0;
}

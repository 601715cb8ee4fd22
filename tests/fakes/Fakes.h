#pragma once

// Test doubles for the platform services, so that the logic runs without a network, a
// display or the right to set the clock, and every nested case can be scripted.

#include "base/QtTextBridge.h"
#include "base/QtTimeBridge.h"
#include "platform/Clock.h"
#include "platform/ClockSetter.h"
#include "platform/Connection.h"
#include "platform/LocaleInfo.h"
#include "platform/LogFileSystem.h"
#include "platform/RandomSource.h"
#include "platform/SingleShotTimer.h"
#include "platform/TimeZoneInfo.h"
#include "ui/MessageBox.h"

#include <QFile>
#include <QList>
#include <QSet>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>

namespace quellmoor::fakes {

// Local time is UTC+offsetSeconds (no daylight saving) so tests do not depend on the machine.
class FakeClock : public platform::Clock {
public:
    explicit FakeClock(const QDateTime& localStart = QDateTime(QDate(2026, 3, 5), QTime(10, 0)),
                       int utcOffsetSeconds = 3600);
    base::DateTime localNow() const override { return base::toDateTime(localQDateTime()); }
    base::DateTime utcNow() const override { return base::DateTime(base::toUtcTime(utc_)); }
    std::int64_t monotonicMs() const override { return monotonic_; }
    std::int64_t bootTimeMs() const override { return bootTime_; }
    // The same readings for tests that work with Qt's type: local at the fixed offset, UTC.
    QDateTime localQDateTime() const;
    QDateTime utcQDateTime() const { return utc_; }

    // Time passes: every clock moves.
    void advanceMs(qint64 ms);
    // The machine sleeps: the wall clock and the boot-time clock move, the monotonic one not.
    void suspendMs(qint64 ms);
    // The wall clock is set: only it moves.
    void setUtc(const QDateTime& utc);
    void setLocal(const QDateTime& local);
    int utcOffsetSeconds() const { return offset_; }

private:
    QDateTime utc_;
    int offset_;
    qint64 monotonic_ = 1'000'000;
    qint64 bootTime_ = 2'000'000;
};

// What a test puts in is text of one character per byte, as the sync reads it.
class FakeConnection : public platform::Connection {
public:
    void setRemoteHost(const std::string& host) override { host_ = host; }
    std::string remoteHost() const override { return host_; }
    void setRemotePort(std::uint16_t port) override { port_ = port; }
    std::uint16_t remotePort() const override { return port_; }
    platform::MaybeError Connect() override;
    Phase State() const override { return state; }
    std::string GetData() override;
    void Close() override;

    // Script helpers: what the network does.
    void lookUp() { hostFound(); } // the name is looked up; connecting begins
    void comeUp();                 // state 7 and the connection-up signal
    void receive(const QString& data);
    void peerCloses();
    void fail(const QString& reason); // the attempt fails for good

    Phase state = Phase::Closed;
    QString pending;
    platform::MaybeError connectError;
    int connectCalls = 0;
    int closeCalls = 0;
    QStringList connectedHosts;

private:
    std::string host_;
    std::uint16_t port_ = 0;
};

// The phase's name, for a test to tell or compare.
QString phaseName(platform::Connection::Phase phase);

// A timer that fires when the test says so. Given a clock, it also remembers when it was due.
class FakeTimer : public platform::SingleShotTimer {
public:
    explicit FakeTimer(const FakeClock* clock = nullptr) : clock_(clock) {}
    void start(std::chrono::milliseconds wait) override {
        active_ = true;
        interval = int(wait.count());
        if (clock_)
            dueMs = clock_->monotonicMs() + wait.count();
        ++starts;
    }
    void stop() override { active_ = false; }
    bool isActive() const override { return active_; }
    void fire() {
        active_ = false;
        timeout();
    }
    int interval = 0;
    int starts = 0;
    qint64 dueMs = 0;

private:
    const FakeClock* clock_;
    bool active_ = false;
};

class FakeRandom : public platform::RandomSource {
public:
    void reseedFromClock() override { ++reseeds; }
    float nextUnit() override { return draws.isEmpty() ? 0.0f : draws.takeFirst(); }
    QList<float> draws;
    int reseeds = 0;
};

class FakeTimeZone : public platform::TimeZoneInfo {
public:
    std::string standardNameRecord() const override { return base::toUtf8(record); }
    QString record = QStringLiteral("Central European Standard Time");
};

// English names, ':' as the time separator, a 12-hour long time format.
class FakeLocale : public platform::LocaleInfo {
public:
    std::string dayName(int dayOfWeek) const override;
    std::string monthName(int month) const override;
    std::string timeSeparator() const override { return separator; }
    std::string longTimeText(int hour, int minute, int second) const override;
    std::string characterSet() const override { return charset; }
    std::optional<DecimalSeparators> decimalSeparators() const override;

    std::string separator = ":";
    std::string monetarySeparator = ".";
    std::string numericSeparator = ".";
    std::string charset = "UTF-8";
    bool failQueries = false;
};

class FakeMessageBox : public ui::MessageBox {
public:
    struct Shown {
        QString text, title;
        Icon icon;
        bool systemModal;
    };
    void show(const std::string& text, const std::string& title, Icon icon,
              bool systemModal) override {
        shown.append({base::fromUtf8(text), base::fromUtf8(title), icon, systemModal});
        if (onShow)
            onShow();
    }
    // Answers with `answer`; with none set, there is nobody to ask, as without a window.
    std::optional<bool> ask(const std::string& text, const std::string& accept,
                            const std::string& reject, Icon) override {
        if (answer)
            asked.append({base::fromUtf8(text), base::fromUtf8(accept), base::fromUtf8(reject)});
        return answer;
    }
    QList<Shown> shown;
    QList<QStringList> asked; // text, accept, reject
    std::optional<bool> answer;
    std::function<void()> onShow;
};

// Sets the fake clock, or refuses with a reason. With answersLater, a request waits until the
// test calls answer(), as a time service asking the user for a password would; it then moves
// the clock by the offset asked for, as the time service's relative setting does.
class FakeClockSetter : public platform::ClockSetter {
public:
    explicit FakeClockSetter(FakeClock& clock) : clock_(clock) {}
    platform::ClockSetResult setUtc(base::UtcTime utc) override;
    void requestUtc(base::UtcTime utc, platform::ClockSetAnswer answer) override;
    // Switched off, the system lets the clock be set from then on.
    void requestAutomaticTimeOff(platform::ClockSetAnswer answer) override;
    bool automaticTimeSwitchable = true;
    int automaticTimeOffRequests = 0;
    void answer();
    bool isAsked() const { return bool(pendingAnswer_); }
    bool answersLater = false;
    bool changesClock() const override { return behaviour != platform::ClockSetResult::NotSet; }
    platform::ClockSetResult::Kind behaviour = platform::ClockSetResult::Set;
    QString refusal = QStringLiteral("Operation not permitted");
    platform::ClockSetResult::Cause refusalCause = platform::ClockSetResult::Cause::Other;
    QList<QDateTime> calls; // in UTC
    // The monotonic moment of each call.
    QList<qint64> callTimesMs;

private:
    FakeClock& clock_;
    platform::ClockSetAnswer pendingAnswer_;
    qint64 pendingOffsetMs_ = 0;
};

// The log's file operations on real files through Qt, so tests can read what was written,
// with the system's failures to order: an open that fails or lands on something that is no
// regular file, a disk that fills up part-way through a write, a cut or close that fails,
// another process appending while the log is being written.
class FakeLogFiles : public platform::LogFileSystem {
public:
    bool isOwnWritableFolder(const std::string& folder) const override {
        return ownFolders.contains(base::fromUtf8(folder));
    }
    platform::MaybeError makeFolders(const std::string& folder) override;
    Opened openForAppend(const std::string& path) override;
    // Reads the real file at the path; openedKind, when set, makes it fail as that kind.
    Opened openForReading(const std::string& path) override;
    Read read(Handle handle, char* into, std::int64_t size) override;
    Written write(Handle handle, std::string_view bytes, std::int64_t from) override;
    Length length(Handle handle) override;
    platform::MaybeError truncate(Handle handle, std::int64_t length) override;
    platform::MaybeError close(Handle handle) override;
    // Held by the handle until it is closed.
    platform::MaybeError lockExclusive(Handle handle) override;

    QSet<QString> ownFolders;
    platform::MaybeError folderError;
    // When set, every open fails this way.
    std::optional<Opened> failedOpen;
    // When set, opens succeed on a handle of this kind.
    std::optional<Kind> openedKind;
    // Each write takes at most this many bytes; -1 is no limit.
    qint64 writeStep = -1;
    // Each read gives at most this many bytes; -1 is no limit.
    qint64 readStep = -1;
    // Room left on the disk: once it is used up, writes fail with diskFullReason.
    qint64 room = -1;
    QString diskFullReason = QStringLiteral("No space left on device");
    platform::MaybeError lengthError;
    platform::MaybeError truncateError;
    platform::MaybeError closeError;
    platform::MaybeError lockError;
    // Another process's whole entry, arriving just after this fake's write numbered
    // otherWriterAfterWrite (from 1): at once, or, while a handle holds the lock, as soon as
    // that handle lets it go, as a writer that waits for the lock would.
    QByteArray otherWriterEntry;
    int otherWriterAfterWrite = 0;

    int opens = 0;
    int locks = 0;
    int folderMakes = 0;
    QList<qint64> truncations;
    int openHandles() const { return int(files_.size()); }

private:
    void otherWriterArrives(const QString& path);
    void otherWriterAppends();

    std::map<Handle, std::unique_ptr<QFile>> files_;
    Handle next_ = 3;
    int writes_ = 0;
    Handle lockHolder_ = NoHandle;
    QString waitingPath_;
};

} // namespace quellmoor::fakes

#pragma once

#include "Fakes.h"

#include "log/SyncLog.h"
#include "platform/linux/IconvTextEncoding.h"
#include "sync/ClockSync.h"

#include <QFile>
#include <QList>
#include <QStringList>
#include <QVariant>

#include <string>
#include <type_traits>

namespace quellmoor::fakes {

// The message lines of a log's entries, in order (the log the fakes write is UTF-8).
inline QStringList logMessageLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> lines = file.readAll().split('\n');
    QStringList messages;
    for (qsizetype i = 1; i < lines.size(); i += 3)
        messages.append(QString::fromUtf8(lines.at(i).chopped(1)));
    return messages;
}
inline QStringList logMessageLines(const std::string& utf8Path) {
    return logMessageLines(QString::fromStdString(utf8Path));
}

// Each event of a sync's signal as its list of arguments, as a QSignalSpy holds a Qt signal's:
// text as QString, everything else as it came.
class SignalRecorder : public QList<QVariantList> {
public:
    template <typename... Args>
    explicit SignalRecorder(base::Signal<Args...>& signal)
        : subscription_(signal.connect([this](Args... args) { append({variantOf(args)...}); })) {}

private:
    static QVariant variantOf(const std::string& text) { return QString::fromStdString(text); }
    template <typename Value> static QVariant variantOf(const Value& value) {
        return QVariant::fromValue(value);
    }

    base::Subscription subscription_;
};

// A ClockSync with every service it talks to faked, for tests of the sync and of what
// stands on it.
struct FakeSync {
    explicit FakeSync(const QDateTime& localStart)
        : clock(localStart), setter(clock), deadlineTimer(&clock),
          log(clock, locale, logFiles, encoding),
          sync({connection, clock, setter, deadlineTimer, random, timeZone, locale, messages,
                display, log}) {
        // The fake clock's days lie before this build; replies from them are still true here.
        sync.setEarliestReplyDate(EarliestReplyDate);
    }

    // The time the sync's deadline timer was last set for comes, and the timer fires.
    void passDeadline() {
        clock.advanceMs(std::max<qint64>(0, deadlineTimer.dueMs - clock.monotonicMs()));
        deadlineTimer.fire();
    }
    // Connects a sync started by the command: the network answers at once.
    void syncConnected() {
        sync.cmdSync_Click();
        connection.comeUp();
    }

    static constexpr std::chrono::year_month_day EarliestReplyDate{
        std::chrono::year(2020), std::chrono::January, std::chrono::day(1)};

    FakeClock clock;
    FakeConnection connection;
    FakeClockSetter setter;
    FakeTimer deadlineTimer;
    FakeRandom random;
    FakeTimeZone timeZone;
    FakeLocale locale;
    FakeMessageBox messages;
    ui::MemoryDisplayFields display;
    FakeLogFiles logFiles;
    platform::IconvTextEncoding encoding;
    log::SyncLog log;
    sync::ClockSync sync;
};

} // namespace quellmoor::fakes

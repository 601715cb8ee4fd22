#pragma once

// A ClockSync with every service it talks to scripted, its log in memory, for the tests of the
// sync and of what stands on it.

#include "EnglishLocale.h"
#include "ScriptedSyncServices.h"
#include "SteppedClock.h"

#include "base/DateTime.h"
#include "base/Signal.h"
#include "log/SyncLog.h"
#include "sync/ClockSync.h"
#include "ui/DisplayFields.h"

#include <chrono>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

namespace quellmoor::fakes {

// A moment as the local clock at UTC+1 shows it.
inline base::DateTime localAt(int year, unsigned month, unsigned day, int hour, int minute,
                              int second, int ms = 0) {
    using namespace std::chrono;
    return *base::DateTime::fromCivil(
        std::chrono::year(year) / std::chrono::month(month) / std::chrono::day(day),
        hours(hour) + minutes(minute) + seconds(second) + milliseconds(ms), seconds(3600));
}

inline base::UtcTime utcAt(int year, unsigned month, unsigned day, int hour, int minute, int second,
                           int ms = 0) {
    using namespace std::chrono;
    return sys_days(std::chrono::year(year) / std::chrono::month(month) / std::chrono::day(day)) +
           hours(hour) + minutes(minute) + seconds(second) + milliseconds(ms);
}

// Every event of a signal, with its arguments, in order.
template <typename... Args> class Recorder {
public:
    using Event = std::tuple<std::decay_t<Args>...>;
    explicit Recorder(base::Signal<Args...>& signal)
        : subscription_(signal.connect([this](Args... args) { events.emplace_back(args...); })) {}
    std::vector<Event> events;

private:
    base::Subscription subscription_;
};

// The message lines of a log's entries, in order: each entry is a stamp, its message and a
// separator, each line ending in CR LF.
inline std::vector<std::string> logMessageLines(const std::string& log) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t end; (end = log.find('\n', from)) != std::string::npos; from = end + 1)
        lines.push_back(log.substr(from, end - from));
    std::vector<std::string> messages;
    for (std::size_t i = 1; i < lines.size(); i += 3) {
        std::string line = lines[i];
        if (!line.empty())
            line.pop_back();
        messages.push_back(line);
    }
    return messages;
}

struct SyncRig {
    static constexpr const char* LogPath = "/memory/log.dat";
    // The rig's days lie before this build; replies from them are still true here.
    static constexpr std::chrono::year_month_day EarliestReplyDate{
        std::chrono::year(2020), std::chrono::January, std::chrono::day(1)};

    explicit SyncRig(base::DateTime localStart = localAt(2026, 3, 5, 10, 0, 0, 200))
        : clock(localStart) {
        log.LogPath = LogPath;
        sync.setEarliestReplyDate(EarliestReplyDate);
    }

    // The time the sync's deadline timer was last set for comes, and the timer fires.
    void passDeadline() {
        clock.advanceMs(std::max<std::int64_t>(0, deadlineTimer.dueMs - clock.monotonicMs()));
        deadlineTimer.fire();
    }
    // Connects a sync started by the command: the network answers at once.
    void syncConnected() {
        sync.cmdSync_Click();
        connection.comeUp();
    }
    std::vector<std::string> logMessages() const {
        const auto file = logFiles.files.find(LogPath);
        return file == logFiles.files.end() ? std::vector<std::string>{}
                                            : logMessageLines(file->second);
    }
    std::string text(ui::DisplayFields::Field field) const { return display.text(field); }

    SteppedClock clock;
    ScriptedConnection connection;
    SteppingClockSetter setter{clock};
    DueTimer deadlineTimer{clock};
    ScriptedRandom random;
    NamedTimeZone timeZone;
    EnglishLocale locale;
    AnsweringMessageBox messages;
    ui::MemoryDisplayFields display;
    MemoryLogFiles logFiles;
    Utf8Encoding encoding;
    log::SyncLog log{clock, locale, logFiles, encoding};
    sync::ClockSync sync{{connection, clock, setter, deadlineTimer, random, timeZone, locale,
                          messages, display, log}};
};

} // namespace quellmoor::fakes

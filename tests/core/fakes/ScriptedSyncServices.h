#pragma once

// The services a sync talks to, scripted by the test: a network that does what it is told, a
// clock setter that sets the stepped clock or refuses, a log kept in memory.

#include "SteppedClock.h"

#include "base/DateTime.h"
#include "platform/ClockSetter.h"
#include "platform/Connection.h"
#include "platform/LogFileSystem.h"
#include "platform/RandomSource.h"
#include "platform/SingleShotTimer.h"
#include "platform/TextEncoding.h"
#include "platform/TimeZoneInfo.h"
#include "ui/MessageBox.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quellmoor::fakes {

// The reply's bytes come as the test hands them over.
class ScriptedConnection : public platform::Connection {
public:
    void setRemoteHost(const std::string& host) override { host_ = host; }
    std::string remoteHost() const override { return host_; }
    void setRemotePort(std::uint16_t port) override { port_ = port; }
    std::uint16_t remotePort() const override { return port_; }
    platform::MaybeError Connect() override {
        ++connectCalls;
        if (connectError)
            return connectError;
        connectedHosts.push_back(host_);
        state = Phase::Connecting;
        return std::nullopt;
    }
    Phase State() const override { return state; }
    std::string GetData() override { return std::exchange(pending, {}); }
    void Close() override {
        ++closeCalls;
        state = Phase::Closed;
        pending.clear();
    }

    // What the network does.
    void lookUp() { hostFound(); } // the name is looked up; connecting begins
    void comeUp() {
        state = Phase::Connected;
        connectionUp();
    }
    void receive(const std::string& data) {
        pending += data;
        dataArrival(std::int64_t(data.size()));
    }
    void peerCloses() {
        state = Phase::PeerClosed;
        closedByPeer();
    }
    void fail(const std::string& reason) { // the attempt fails for good
        state = Phase::Failed;
        failed(reason);
    }

    Phase state = Phase::Closed;
    std::string pending;
    platform::MaybeError connectError;
    int connectCalls = 0;
    int closeCalls = 0;
    std::vector<std::string> connectedHosts;

private:
    std::string host_;
    std::uint16_t port_ = 0;
};

// Fires when the test says so, whether armed or not, and remembers when it was last due.
class DueTimer : public platform::SingleShotTimer {
public:
    explicit DueTimer(const platform::Clock& clock) : clock_(clock) {}
    void start(std::chrono::milliseconds wait) override {
        active_ = true;
        interval = wait.count();
        dueMs = clock_.monotonicMs() + wait.count();
        ++starts;
    }
    void stop() override { active_ = false; }
    bool isActive() const override { return active_; }
    void fire() {
        active_ = false;
        timeout();
    }
    std::int64_t interval = 0;
    std::int64_t dueMs = 0;
    int starts = 0;

private:
    const platform::Clock& clock_;
    bool active_ = false;
};

class ScriptedRandom : public platform::RandomSource {
public:
    void reseedFromClock() override { ++reseeds; }
    float nextUnit() override {
        if (draws.empty())
            return 0.0f;
        const float draw = draws.front();
        draws.pop_front();
        return draw;
    }
    std::deque<float> draws;
    int reseeds = 0;
};

class NamedTimeZone : public platform::TimeZoneInfo {
public:
    std::string standardNameRecord() const override { return record; }
    std::string record = "Central European Standard Time";
};

// Keeps every note and question; answers with `answer`, and with none set there is nobody to
// ask, as without a window.
class AnsweringMessageBox : public ui::MessageBox {
public:
    struct Shown {
        std::string text, title;
        Icon icon;
        bool systemModal;
    };
    struct Asked {
        std::string text, accept, reject;
    };
    void show(const std::string& text, const std::string& title, Icon icon,
              bool systemModal) override {
        shown.push_back({text, title, icon, systemModal});
        if (onShow)
            onShow();
    }
    std::optional<bool> ask(const std::string& text, const std::string& accept,
                            const std::string& reject, Icon) override {
        if (answer)
            asked.push_back({text, accept, reject});
        return answer;
    }
    std::vector<Shown> shown;
    std::vector<Asked> asked;
    std::optional<bool> answer;
    std::function<void()> onShow;
};

// Sets the stepped clock, or refuses with a reason. With answersLater, a request waits until
// the test calls answer(), as a time service asking the user for a password would; it then
// moves the clock by the offset asked for, as the time service's relative setting does.
class SteppingClockSetter : public platform::ClockSetter {
public:
    explicit SteppingClockSetter(SteppedClock& clock) : clock_(clock) {}
    platform::ClockSetResult setUtc(base::UtcTime utc) override {
        calls.push_back(utc);
        callTimesMs.push_back(clock_.monotonicMs());
        switch (behaviour) {
        case platform::ClockSetResult::Set:
            clock_.setUtc(utc);
            return platform::ClockSetResult::set();
        case platform::ClockSetResult::NotSet:
            return platform::ClockSetResult::notSet();
        case platform::ClockSetResult::Refused:
            break;
        }
        return platform::ClockSetResult::refused(refusal, refusalCause);
    }
    void requestUtc(base::UtcTime utc, platform::ClockSetAnswer answer) override {
        if (!answersLater) {
            platform::ClockSetter::requestUtc(utc, std::move(answer));
            return;
        }
        pendingOffset_ = utc - clock_.utcNow().utc();
        pendingAnswer_ = std::move(answer);
    }
    // Switched off, the system lets the clock be set from then on.
    void requestAutomaticTimeOff(platform::ClockSetAnswer answer) override {
        ++automaticTimeOffRequests;
        if (!automaticTimeSwitchable) {
            answer(platform::ClockSetResult::refused("Access denied"));
            return;
        }
        behaviour = platform::ClockSetResult::Set;
        refusalCause = platform::ClockSetResult::Cause::Other;
        answer(platform::ClockSetResult::set());
    }
    bool changesClock() const override { return behaviour != platform::ClockSetResult::NotSet; }

    void answer() {
        const platform::ClockSetAnswer answer = std::exchange(pendingAnswer_, {});
        answer(setUtc(clock_.utcNow().utc() + pendingOffset_));
    }
    bool isAsked() const { return bool(pendingAnswer_); }

    bool answersLater = false;
    bool automaticTimeSwitchable = true;
    int automaticTimeOffRequests = 0;
    platform::ClockSetResult::Kind behaviour = platform::ClockSetResult::Set;
    std::string refusal = "Operation not permitted";
    platform::ClockSetResult::Cause refusalCause = platform::ClockSetResult::Cause::Other;
    std::vector<base::UtcTime> calls;
    // The monotonic moment of each call.
    std::vector<std::int64_t> callTimesMs;

private:
    SteppedClock& clock_;
    platform::ClockSetAnswer pendingAnswer_;
    std::chrono::milliseconds pendingOffset_{0};
};

// Text as it comes: the log here is UTF-8.
class Utf8Encoding : public platform::TextEncoding {
public:
    std::string encode(std::string_view utf8, const std::string&) const override {
        return std::string(utf8);
    }
};

// The log's files in memory, each a string of bytes at its path, every folder there already;
// a path in `folders` is a folder, and failedOpen, when set, makes every open fail that way.
class MemoryLogFiles : public platform::LogFileSystem {
public:
    bool isOwnWritableFolder(const std::string&) const override { return true; }
    platform::MaybeError makeFolders(const std::string&) override { return std::nullopt; }
    Opened openForAppend(const std::string& path) override {
        if (failedOpen)
            return *failedOpen;
        if (folders.contains(path))
            return {NoHandle, Kind::Folder, "Is a directory"};
        files[path];
        return open(path);
    }
    Opened openForReading(const std::string& path) override {
        if (failedOpen)
            return *failedOpen;
        if (folders.contains(path))
            return {NoHandle, Kind::Folder, "Invalid argument"};
        if (!files.contains(path))
            return {NoHandle, Kind::Missing, "No such file or directory"};
        return open(path);
    }
    Read read(Handle handle, char* into, std::int64_t size) override {
        OpenFile& file = open_.at(handle);
        const std::string& bytes = files.at(file.path);
        const std::size_t count =
            std::min(std::size_t(size), bytes.size() - std::min(bytes.size(), file.at));
        std::copy_n(bytes.data() + file.at, count, into);
        file.at += count;
        return {std::int64_t(count), std::nullopt};
    }
    Written write(Handle handle, std::string_view bytes, std::int64_t from) override {
        files.at(open_.at(handle).path) += bytes.substr(std::size_t(from));
        return {std::int64_t(bytes.size()) - from, std::nullopt};
    }
    platform::MaybeError lockExclusive(Handle) override { return std::nullopt; }
    Length length(Handle handle) override {
        return {std::int64_t(files.at(open_.at(handle).path).size()), std::nullopt};
    }
    platform::MaybeError truncate(Handle handle, std::int64_t length) override {
        files.at(open_.at(handle).path).resize(std::size_t(length));
        return std::nullopt;
    }
    platform::MaybeError close(Handle handle) override {
        open_.erase(handle);
        return std::nullopt;
    }

    std::map<std::string, std::string> files;
    std::set<std::string> folders;
    std::optional<Opened> failedOpen;

private:
    struct OpenFile {
        std::string path;
        std::size_t at = 0;
    };
    Opened open(const std::string& path) {
        const Handle handle = next_++;
        open_[handle] = {path, 0};
        return {handle, Kind::Regular, std::nullopt};
    }
    std::map<Handle, OpenFile> open_;
    Handle next_ = 3;
};

} // namespace quellmoor::fakes

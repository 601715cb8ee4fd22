#pragma once

#include "platform/ClockSetter.h"
#include "platform/Connection.h"
#include "platform/LogFileSystem.h"
#include "platform/RandomSource.h"
#include "platform/TextEncoding.h"
#include "platform/TimeZoneInfo.h"

#include <string>
#include <string_view>

namespace quellmoor::fakes {

// The services a sync and its log stand on, for tests of what stands above them and never
// syncs: nothing connects, nothing is set, nothing is written.
class IdleConnection : public platform::Connection {
public:
    void setRemoteHost(const std::string& host) override { host_ = host; }
    std::string remoteHost() const override { return host_; }
    void setRemotePort(std::uint16_t port) override { port_ = port; }
    std::uint16_t remotePort() const override { return port_; }
    platform::MaybeError Connect() override {
        ++connects;
        return std::string("the test has no network");
    }
    Phase State() const override { return Phase::Closed; }
    std::string GetData() override { return {}; }
    void Close() override {}
    int connects = 0;

private:
    std::string host_;
    std::uint16_t port_ = 0;
};

class UntouchedClockSetter : public platform::ClockSetter {
public:
    platform::ClockSetResult setUtc(base::UtcTime) override {
        ++calls;
        return platform::ClockSetResult::notSet();
    }
    bool changesClock() const override { return false; }
    int calls = 0;
};

class FixedRandom : public platform::RandomSource {
public:
    void reseedFromClock() override {}
    float nextUnit() override { return 0.0f; }
};

class FixedTimeZone : public platform::TimeZoneInfo {
public:
    std::string standardNameRecord() const override { return record; }
    std::string record = "Central European Standard Time";
};

// A file system where every open fails: nothing the log tries reaches a disk.
// Text as it comes: a log that writes nothing never needs another character set.
class Utf8AsItIs : public platform::TextEncoding {
public:
    std::string encode(std::string_view utf8, const std::string&) const override {
        return std::string(utf8);
    }
};

class NoLogFiles : public platform::LogFileSystem {
public:
    bool isOwnWritableFolder(const std::string&) const override { return false; }
    platform::MaybeError makeFolders(const std::string&) override { return Refusal; }
    Opened openForAppend(const std::string&) override { return {NoHandle, Kind::Missing, Refusal}; }
    Opened openForReading(const std::string&) override {
        return {NoHandle, Kind::Missing, Refusal};
    }
    Read read(Handle, char*, std::int64_t) override { return {0, Refusal}; }
    Written write(Handle, std::string_view, std::int64_t) override { return {0, Refusal}; }
    platform::MaybeError lockExclusive(Handle) override { return Refusal; }
    Length length(Handle) override { return {0, Refusal}; }
    platform::MaybeError truncate(Handle, std::int64_t) override { return Refusal; }
    platform::MaybeError close(Handle) override { return Refusal; }

private:
    static inline const std::string Refusal = "the test has no disk";
};

} // namespace quellmoor::fakes

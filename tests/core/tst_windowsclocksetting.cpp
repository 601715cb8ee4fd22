#include "platform/windows/SystemClockSetting.h"
#include "platform/windows/SystemErrorText.h"
#include "platform/windows/SystemTimeFields.h"
#include "platform/windows/WindowsClockSetter.h"

#include <doctest/doctest.h>

#include <windows.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using quellmoor::base::UtcTime;
using quellmoor::platform::windows::setSystemClockUtc;
using quellmoor::platform::windows::systemErrorText;
using quellmoor::platform::windows::systemTimeFieldsOf;
using std::chrono::milliseconds;

namespace {
bool underWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Under Wine the clock is the Linux machine's, set by this very process when it holds the
// right (CAP_SYS_TIME, bit 25) in any of its sets; a status that cannot be read counts as
// holding it.
bool linuxProcessMayHoldTheRight() {
    std::ifstream status("Z:\\proc\\self\\status");
    if (!status)
        return true;
    int fieldsSeen = 0;
    for (std::string line; std::getline(status, line);) {
        for (const char* field : {"CapEff:", "CapPrm:", "CapAmb:", "CapBnd:"}) {
            if (line.rfind(field, 0) != 0)
                continue;
            ++fieldsSeen;
            const unsigned long long mask =
                std::stoull(line.substr(line.find(':') + 1), nullptr, 16);
            if ((mask >> 25) & 1)
                return true;
        }
    }
    return fieldsSeen != 4;
}

// On Windows, the token's privilege to set the clock, enabled or not: SetSystemTime enables
// it by itself.
bool tokenMayHoldTheRight() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return true;
    DWORD size = 0;
    GetTokenInformation(token, TokenPrivileges, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    LUID systemTime{};
    const bool read = size > 0 &&
                      GetTokenInformation(token, TokenPrivileges, buffer.data(), size, &size) &&
                      LookupPrivilegeValueW(nullptr, L"SeSystemtimePrivilege", &systemTime);
    CloseHandle(token);
    if (!read)
        return true;
    const auto* privileges = reinterpret_cast<const TOKEN_PRIVILEGES*>(buffer.data());
    for (DWORD i = 0; i < privileges->PrivilegeCount; ++i) {
        const LUID& held = privileges->Privileges[i].Luid;
        if (held.LowPart == systemTime.LowPart && held.HighPart == systemTime.HighPart)
            return true;
    }
    return false;
}

// Whether a call of SetSystemTime here might set the clock: no test makes one then.
bool mayHoldTheRightToSetTheClock() {
    return underWine() ? linuxProcessMayHoldTheRight() : tokenMayHoldTheRight();
}

UtcTime now() {
    return std::chrono::floor<milliseconds>(std::chrono::system_clock::now());
}

UtcTime at(std::int64_t msSinceEpoch) {
    return UtcTime(milliseconds(msSinceEpoch));
}
} // namespace

TEST_CASE("a UTC moment gives the fields SetSystemTime takes, Sunday as day 0") {
    struct Case {
        std::int64_t ms;
        std::vector<int> fields; // year, month, day of week, day, hour, minute, second, ms
    };
    const Case cases[] = {
        {0, {1970, 1, 4, 1, 0, 0, 0, 0}},
        {1'797'719'400'123, {2026, 12, 6, 19, 22, 30, 0, 123}},
        {1'797'805'799'999, {2026, 12, 0, 20, 22, 29, 59, 999}},
        {-11'644'473'600'000, {1601, 1, 1, 1, 0, 0, 0, 0}},
        {951'782'400'000, {2000, 2, 2, 29, 0, 0, 0, 0}},
        {910'670'515'199'999, {30827, 12, 5, 31, 23, 59, 59, 999}},
    };
    for (const Case& c : cases) {
        CAPTURE(c.ms);
        const auto fields = systemTimeFieldsOf(at(c.ms));
        REQUIRE(fields);
        const std::vector<int> got{fields->wYear,   fields->wMonth,       fields->wDayOfWeek,
                                   fields->wDay,    fields->wHour,        fields->wMinute,
                                   fields->wSecond, fields->wMilliseconds};
        CHECK(got == c.fields);
    }
}

TEST_CASE("a moment outside a SYSTEMTIME's years has no fields and is refused unset") {
    const std::int64_t before1601 = -11'644'473'600'001;
    const std::int64_t after30827 = 910'670'515'200'000;
    for (const std::int64_t ms : {before1601, after30827}) {
        CAPTURE(ms);
        CHECK_FALSE(systemTimeFieldsOf(at(ms)));
        const auto outcome = setSystemClockUtc(at(ms));
        CHECK_FALSE(outcome.set);
        CHECK(outcome.refusal == systemErrorText(ERROR_INVALID_PARAMETER));
    }
}

TEST_CASE("without the right to set the clock, the refusal is told in Windows' words") {
    // The runner takes the right away; were it held, this test would set the clock.
    REQUIRE_FALSE(mayHoldTheRightToSetTheClock());
    // Wine takes a value within a moment of its clock as set without setting anything: the
    // value asked for is well away from it, by a span that no stall of this process reaches.
    const auto outcome = setSystemClockUtc(now() + std::chrono::minutes(10));
    CHECK_FALSE(outcome.set);
    CHECK(outcome.refusal == systemErrorText(ERROR_PRIVILEGE_NOT_HELD));
    CHECK(outcome.refusal != systemErrorText(ERROR_INVALID_PARAMETER));
}

TEST_CASE("the sync's setter tells a refusal as refused, with Windows' words as its reason") {
    REQUIRE_FALSE(mayHoldTheRightToSetTheClock());
    quellmoor::platform::windows::WindowsClockSetter setter;
    const quellmoor::platform::ClockSetResult result =
        setter.setUtc(now() + std::chrono::minutes(10));
    CHECK(result.kind == quellmoor::platform::ClockSetResult::Refused);
    CHECK(result.reason == systemErrorText(ERROR_PRIVILEGE_NOT_HELD));
    CHECK(setter.changesClock());
}

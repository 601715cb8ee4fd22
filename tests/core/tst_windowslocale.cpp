/*
 * Checks what the program reads from Windows' locale and time zone data: names, time texts,
 * separators, the code page and the zone's name. Named locales are compared with fixed texts,
 * while the user's own settings are compared with what Windows itself answers, as they differ
 * between machines. One test changes a setting of the user's for its duration, through a guard
 * that puts the old value back. Input out of range and unknown locales must give empty answers.
 */
#include "platform/windows/WideText.h"
#include "platform/windows/WindowsLocale.h"
#include "platform/windows/WindowsTimeZone.h"

#include <doctest/doctest.h>

#include <windows.h>

#include <string>

using quellmoor::platform::windows::utf8FromWide;
using quellmoor::platform::windows::wideFromUtf8;
using quellmoor::platform::windows::WindowsLocale;
using quellmoor::platform::windows::WindowsTimeZone;

namespace {
// One of the user's locale settings changed for the test, as a user may change it in the
// control panel, and put back afterwards.
class UserLocaleSetting {
public:
    // If either REQUIRE fails, the constructor is left by an exception and the destructor does not
    // run. That leaves nothing to restore, as the setting is changed last.
    UserLocaleSetting(LCTYPE type, const wchar_t* value) : type_(type) {
        wchar_t old[64] = {};
        REQUIRE(GetLocaleInfoW(LOCALE_USER_DEFAULT, type, old, 64) > 0);
        old_ = old;
        REQUIRE(SetLocaleInfoW(LOCALE_USER_DEFAULT, type, value));
    }
    // Runs too when a REQUIRE in the test fails, so the user's setting does not stay changed.
    ~UserLocaleSetting() { SetLocaleInfoW(LOCALE_USER_DEFAULT, type_, old_.c_str()); }
    // A copy would put the old value back a second time, perhaps over a later change.
    UserLocaleSetting(const UserLocaleSetting&) = delete;
    UserLocaleSetting& operator=(const UserLocaleSetting&) = delete;

private:
    LCTYPE type_;
    std::wstring old_;
};
} // namespace

TEST_CASE("a locale's names, long time and decimal separators are its own") {
    struct Case {
        const char* locale;
        const char* monday;
        const char* sunday;
        const char* march;
        const char* separator;
        const char* morning; // 07:05:09
        const char* evening; // 19:05:09
        const char* decimal;
    };
    const Case cases[] = {
        {"en-US", "Monday", "Sunday", "March", ":", "7:05:09 AM", "7:05:09 PM", "."},
        {"de-DE", "Montag", "Sonntag", "M\xc3\xa4rz", ":", "07:05:09", "19:05:09", ","},
        // Windows' and Wine's Finnish names differ in their grammatical case: only the
        // separator and the time are asked.
        {"fi-FI", nullptr, nullptr, nullptr, ".", "7.05.09", "19.05.09", ","},
        {"ja-JP", "\xe6\x9c\x88\xe6\x9b\x9c\xe6\x97\xa5", "\xe6\x97\xa5\xe6\x9b\x9c\xe6\x97\xa5",
         "3\xe6\x9c\x88", ":", "7:05:09", "19:05:09", "."},
    };
    for (const Case& c : cases) {
        CAPTURE(c.locale);
        const WindowsLocale locale(c.locale);
        // A null name marks a locale whose names are not compared; the checks below still run for
        // it.
        if (c.monday) {
            // Days count from 1 for Monday to 7 for Sunday, unlike a SYSTEMTIME, where Sunday is
            // 0.
            CHECK(locale.dayName(1) == c.monday);
            CHECK(locale.dayName(7) == c.sunday);
            CHECK(locale.monthName(3) == c.march);
        }
        CHECK(locale.timeSeparator() == c.separator);
        CHECK(locale.longTimeText(7, 5, 9) == c.morning);
        CHECK(locale.longTimeText(19, 5, 9) == c.evening);
        const auto separators = locale.decimalSeparators();
        REQUIRE(separators);
        CHECK(separators->numeric == c.decimal);
        CHECK(separators->monetary == c.decimal);
    }
}

TEST_CASE("a locale that Windows does not know answers nothing") {
    const WindowsLocale locale("xx-no-such-locale");
    CHECK(locale.dayName(1).empty());
    CHECK(locale.monthName(1).empty());
    CHECK(locale.longTimeText(12, 0, 0).empty());
    // The separator is the exception among the empty answers: it falls back to a colon, so a time
    // can still be put together.
    CHECK(locale.timeSeparator() == ":");
    CHECK_FALSE(locale.decimalSeparators());
}

TEST_CASE("a day, a month or a time of day that is none gives no text") {
    const WindowsLocale locale("en-US");
    for (const int day : {0, 8, -1})
        CHECK(locale.dayName(day).empty());
    for (const int month : {0, 13})
        CHECK(locale.monthName(month).empty());
    // One step past either end of a field is refused, including a leap second's 60.
    const int times[][3] = {{24, 0, 0}, {-1, 0, 0}, {0, 60, 0}, {0, 0, 60}, {0, -1, 0}};
    for (const auto& time : times) {
        CAPTURE(time[0]);
        CAPTURE(time[1]);
        CAPTURE(time[2]);
        CHECK(locale.longTimeText(time[0], time[1], time[2]).empty());
    }
    // Valid values on the same object show that the empty answers above come from the range and
    // not from a locale that failed to load.
    CHECK(locale.dayName(3) == "Wednesday");
    CHECK(locale.monthName(12) == "December");
    CHECK(locale.longTimeText(0, 0, 0) == "12:00:00 AM");
}

TEST_CASE("the separator of a time format is the text between each of its fields") {
    struct Case {
        const char* format;
        const char* separator;
    };
    // Text in quotes is literal, so HH' h 'mm' h 'ss has " h " in both gaps. H'h'mm'm'ss's' has h
    // in one gap and m in the other, so no single separator exists and the answer is empty. The
    // same goes for a format without seconds or with a quote left open.
    const Case cases[] = {
        {"HH:mm:ss", ":"},
        {"H.mm.ss", "."},
        {"h:mm:ss tt", ":"},
        {"tt hh:mm:ss", ":"},
        {"HH' h 'mm' h 'ss", " h "},
        {"H'h'mm'm'ss's'", ""},
        {"HH:mm", ""},
        {"", ""},
        {"HH'", ""},
    };
    for (const Case& c : cases) {
        CAPTURE(c.format);
        CHECK(WindowsLocale::fieldSeparatorOf(c.format) == c.separator);
    }
}

TEST_CASE("a control character in the user's locale data is shown, never passed on") {
    // The setting must be changed before the locale below is read. The value is a single escape
    // character, and the expected text is the four characters of its escaped form.
    const UserLocaleSetting decimal(LOCALE_SDECIMAL, L"\x1b");
    const auto separators = WindowsLocale().decimalSeparators();
    REQUIRE(separators);
    CHECK(separators->numeric == "\\x1b");
}

TEST_CASE("the user's locale names the ANSI code page the log is written in") {
    const UINT codePage = GetACP();
    // Code page 65001 is UTF-8 and goes by that name; another one is named by its number, as 1252
    // gives CP1252.
    const std::string expected = codePage == 65001 ? "UTF-8" : "CP" + std::to_string(codePage);
    CHECK(WindowsLocale().characterSet() == expected);
}

TEST_CASE("the zone's record is its StandardName, all 32 units, as Windows fills it") {
    TIME_ZONE_INFORMATION zone{};
    GetTimeZoneInformation(&zone);
    // Stops at the first null, so this is the name without the rest of the 32-unit array.
    const std::wstring name(zone.StandardName);
    REQUIRE_FALSE(name.empty());

    const std::string record = WindowsTimeZone().standardNameRecord();
    const std::wstring units = wideFromUtf8(record);
    // The record keeps the units after the name as well, so both it and its wide form have to be
    // cut at the first null before they are compared with the name.
    CHECK(units.size() == 32);
    CHECK(units.substr(0, units.find(L'\0')) == name);
    CHECK(record.substr(0, record.find('\0')) == utf8FromWide(name));
}

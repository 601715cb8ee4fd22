/*
 * Checks the conversion between UTF-8 and UTF-16 in both directions, and the wording that system
 * error codes are given. The expected message texts are not spelled out, because Windows words
 * them in the system's language; only their form is tested.
 */
#include "platform/windows/SystemErrorText.h"
#include "platform/windows/WideText.h"

#include <doctest/doctest.h>

#include <windows.h>
#include <winerror.h>

#include <string>

using quellmoor::platform::windows::systemErrorText;
using quellmoor::platform::windows::utf8FromWide;
using quellmoor::platform::windows::wideFromUtf8;

TEST_CASE("text crosses between UTF-8 and UTF-16 unchanged, broken text as U+FFFD") {
    struct Case {
        std::string utf8;
        std::wstring wide;
        // False for broken input: once it has become U+FFFD the original cannot be recovered, so
        // such a row is tried in one direction only.
        bool roundTrip;
    };
    const Case cases[] = {
        {"", L"", true},
        {"plain", L"plain", true},
        {"Z\xc3\xbcrich \xe2\x82\xac", L"Z\u00fcrich \u20ac", true},
        {"\xf0\x9f\x95\x90", L"\xd83d\xdd50", true},
        {std::string("a\0b", 3), std::wstring(L"a\0b", 3), true},
        // A byte that starts no character, and an unpaired surrogate.
        {"a\xff", L"a\xfffd", false},
        {"\xef\xbf\xbd", std::wstring(1, wchar_t(0xd800)), false},
    };
    for (const Case& c : cases) {
        CAPTURE(c.utf8);
        if (c.roundTrip) {
            CHECK(wideFromUtf8(c.utf8) == c.wide);
            CHECK(utf8FromWide(c.wide) == c.utf8);
        } else if (c.wide.size() == 1) {
            // The row with the lone surrogate is known by its single wide unit; the other broken
            // row has two and goes from UTF-8 to wide.
            CHECK(utf8FromWide(c.wide) == c.utf8);
        } else {
            CHECK(wideFromUtf8(c.utf8) == c.wide);
        }
    }
}

TEST_CASE("an error code is told in Windows' own words, on one line") {
    const DWORD codes[] = {ERROR_ACCESS_DENIED, ERROR_PRIVILEGE_NOT_HELD, WSAECONNREFUSED,
                           ERROR_FILE_NOT_FOUND};
    for (const DWORD code : codes) {
        CAPTURE(code);
        const std::string text = systemErrorText(code);
        CHECK_FALSE(text.empty());
        // The numbered fallback would pass the other checks, so it is ruled out here.
        CHECK(text != "system error " + std::to_string(code));
        // Windows ends its message texts with a line break, which has to be gone.
        CHECK(text.find_first_of("\r\n") == std::string::npos);
        CHECK(text.back() != ' ');
    }
    CHECK(systemErrorText(ERROR_ACCESS_DENIED) != systemErrorText(ERROR_FILE_NOT_FOUND));
}

TEST_CASE("a code with no words is named by its number") {
    // 0x2ffffff0 is 805306352 in decimal.
    CHECK(systemErrorText(0x2ffffff0) == "system error 805306352");
}

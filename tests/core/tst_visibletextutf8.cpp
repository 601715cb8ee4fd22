/*
 * Holds `visible`, which escapes text for display, to tables of input and expected output. Each
 * test case hands its rows to checkAll, which escapes a row's text under its Keep value and
 * compares the result. Keep::Printable lets characters of other scripts through, Keep::Ascii turns
 * them into codes, and bytes that do not decode as UTF-8 must come out as \x codes under both.
 */
#include "platform/VisibleTextUtf8.h"

#include <doctest/doctest.h>
#include <string>
#include <string_view>
#include <vector>

using namespace std::string_view_literals;
using quellmoor::platform::VisibleText::Keep;
using quellmoor::platform::VisibleText::visible;

namespace {
struct Case {
    const char* name;
    std::string_view text;
    Keep keep;
    std::string_view shown;
};

void checkAll(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        CAPTURE(c.name);
        CHECK(visible(c.text, c.keep) == c.shown);
    }
}
} // namespace

TEST_CASE("control characters and the backslash are shown, printable characters stay") {
    // The sv suffix carries the NUL row's length; without it the text would end at the NUL. A
    // backslash is doubled so that a typed \x1b cannot pass for an escaped control character.
    checkAll({
        {"plain words", "Permission denied", Keep::Printable, "Permission denied"},
        {"a forged log line", "denied\r\n    Sync Complete", Keep::Printable,
         "denied\\x0d\\x0a    Sync Complete"},
        {"terminal escape", "\x1b[2J\x1b]0;title\a", Keep::Printable, "\\x1b[2J\\x1b]0;title\\x07"},
        {"tab, NUL and DEL", "a\tb\0c\x7f"sv, Keep::Printable, "a\\x09b\\x00c\\x7f"},
        {"C1 controls", "\u0085\u009b", Keep::Printable, "\\x85\\x9b"},
        {"backslash", "C:\\x1b", Keep::Printable, "C:\\\\x1b"},
        {"letters of any script", "refusé, €, 时间", Keep::Printable, "refusé, €, 时间"},
        {"line separator", "a\u2028b", Keep::Printable, "a\u2028b"},
        {"beyond the first plane", "\U0001F600 \U00010348", Keep::Printable,
         "\U0001F600 \U00010348"},
        {"empty", "", Keep::Printable, ""},
    });
}

TEST_CASE("where only ASCII stays, every other character is shown by its code") {
    // Codes up to U+00FF take two hex digits, larger ones four. U+1F600 less 0x10000 is 0xF600,
    // whose upper and lower ten bits give d83d and de00.
    checkAll({
        {"beyond ASCII as bytes", "caf\u00e9\u00a0!", Keep::Ascii, "caf\\xe9\\xa0!"},
        {"beyond a byte", "5 \u20ac", Keep::Ascii, "5 \\u20ac"},
        {"line separator", "\u2028", Keep::Ascii, "\\u2028"},
        {"beyond the first plane, as two surrogates", "\U0001F600", Keep::Ascii, "\\ud83d\\ude00"},
        {"controls and backslash", "\t\\\x7f", Keep::Ascii, "\\x09\\\\\\x7f"},
    });
}

TEST_CASE("bytes that are no UTF-8 are shown as bytes, never passed on") {
    for (const Keep keep : {Keep::Printable, Keep::Ascii}) {
        // The literal before the letter A is split because A would otherwise be read as one more
        // hex digit of \x82. After a broken sequence the next character still counts: A stays, and
        // \x1b is escaped in its own right.
        checkAll({
            {"a lone continuation byte", "a\x80z", keep, "a\\x80z"},
            {"a byte UTF-8 never uses", "\xff\xfe", keep, "\\xff\\xfe"},
            {"Latin-1", "caf\xe9", keep, "caf\\xe9"},
            {"an overlong slash", "\xc0\xaf", keep, "\\xc0\\xaf"},
            {"an overlong three-byte form", "\xe0\x80\xaf", keep, "\\xe0\\x80\\xaf"},
            {"a sequence cut short by a letter",
             "\xe2\x82"
             "A",
             keep, "\\xe2\\x82A"},
            {"a sequence cut short by the end", "ok\xf0\x9f\x98", keep, "ok\\xf0\\x9f\\x98"},
            {"a surrogate", "\xed\xa0\x80", keep, "\\xed\\xa0\\x80"},
            {"beyond U+10FFFF", "\xf4\x90\x80\x80", keep, "\\xf4\\x90\\x80\\x80"},
            {"a lead byte before a character", "\xc3\x1b", keep, "\\xc3\\x1b"},
        });
    }
}

/*
 * Checks how UTF-8 text is written as bytes of a named character set, and how such a name is
 * turned into a Windows code page number. The encoding rows shared with other systems are run
 * first, followed by those that concern Windows code pages.
 */
#include "platform/windows/WindowsTextEncoding.h"

#include "TextEncodingRows.h"

#include <doctest/doctest.h>

#include <string>
#include <vector>

using quellmoor::platform::windows::WindowsTextEncoding;
using quellmoor::testing::TextEncodingRow;

TEST_CASE("a text is written in the named character set, '?' for what it cannot hold") {
    std::vector<TextEncodingRow> rows = quellmoor::testing::textEncodingRowsOfEverySystem();
    // In the damaged row each bad byte becomes one '?'. In the last row U+1F600 takes two UTF-16
    // units and so gives two.
    rows.insert(
        rows.end(),
        {
            // The user's code page as the locale names it.
            {"Western code page", "CP1252",
             "5 \xe2\x82\xac d\xc3\xa9"
             "c.",
             "5 \x80 d\xe9"
             "c."},
            {"Cyrillic code page", "windows-1251", "\xd0\xbc\xd0\xb0\xd0\xb9", "\xec\xe0\xe9"},
            // Never a look-alike: Windows would write "a" for a-macron.
            {"no best fit", "CP1252",
             "\xc4\x81"
             "b",
             "?b"},
            {"UTF-8, damaged", "UTF-8",
             "a\xff"
             "b\xc3",
             "a?b?"},
            {"unknown set, beyond the plane", "no-such-set", "a\xf0\x9f\x98\x80z", "a??z"},
        });
    const WindowsTextEncoding encoding;
    for (const TextEncodingRow& row : rows) {
        CAPTURE(row.name);
        CHECK(encoding.encode(row.text, row.set) == row.bytes);
    }
}

TEST_CASE("a character set's name gives its code page") {
    struct Case {
        const char* name;
        unsigned page; // 0: none
    };
    // ISO-8859 parts count up from 28590: part 1 is 28591 and part 15 is 28605, while part 0 must
    // not yield 28590 itself. CP99999 is well formed but names no code page, so its number alone
    // is not enough.
    const Case cases[] = {
        {"UTF-8", 65001},
        {"utf8", 65001},
        {"CP1252", 1252},
        {"cp437", 437},
        {"windows-1250", 1250},
        {"ISO-8859-1", 28591},
        {"iso-8859-15", 28605},
        {"ANSI_X3.4-1968", 20127},
        {"KOI8-R", 20866},
        {"CP", 0},
        {"CP12x", 0},
        {"CP99999", 0},
        {"ISO-8859-0", 0},
        {"no-such-set", 0},
        {"", 0},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        CHECK(WindowsTextEncoding::codePageOf(c.name).value_or(0) == c.page);
    }
}

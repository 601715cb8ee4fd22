#pragma once

// What every system's text encoding must write for the log: the same UTF-8 text in the same
// character sets, '?' for what a set cannot hold. Each system's test adds its own rows.

#include <string>
#include <vector>

namespace quellmoor::testing {

struct TextEncodingRow {
    const char* name;
    const char* set;
    const char* text;
    std::string bytes;
};

inline std::vector<TextEncodingRow> textEncodingRowsOfEverySystem() {
    return {
        {"Latin-1", "ISO-8859-1",
         "d\xc3\xa9"
         "cembre",
         "d\xe9"
         "cembre"},
        {"Latin-1, no euro", "ISO-8859-1", "5 \xe2\x82\xac", "5 ?"},
        {"Latin-9 has the euro", "ISO-8859-15", "5 \xe2\x82\xac", "5 \xa4"},
        {"KOI8-R", "KOI8-R", "\xd0\xbc\xd0\xb0\xd0\xb9", "\xcd\xc1\xca"},
        {"KOI8-R, no accents", "KOI8-R", "m\xc3\xa9", "m?"},
        {"UTF-8", "UTF-8",
         "d\xc3\xa9"
         "cembre \xe2\x82\xac",
         "d\xc3\xa9"
         "cembre \xe2\x82\xac"},
        {"C locale's ASCII", "ANSI_X3.4-1968", "ao\xc3\xbbt", "ao?t"},
        {"unknown set", "no-such-set", "ao\xc3\xbbt", "ao?t"},
        {"outside the Basic Multilingual Plane", "ISO-8859-1", "a\xf0\x9f\x98\x80z", "a?z"},
        {"damaged UTF-8", "ISO-8859-1",
         "a\xff"
         "b",
         "a?b"},
        {"cut off in a character", "ISO-8859-1", "ab\xc3", "ab?"},
    };
}

} // namespace quellmoor::testing

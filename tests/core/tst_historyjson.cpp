/*
 * Checks the two halves of the history's JSON: jsonQuoted, which turns a text into a JSON string,
 * and historyJsonFieldsOf, which takes one line and gives its fields or nothing. Most reading
 * cases start from one good line and change a single part of it, so a different result comes from
 * that part alone. The expectations also fix where the reader is laxer than JSON and where it
 * refuses a number or a nesting depth.
 */
#include "log/HistoryJson.h"

#include <cstdint>
#include <doctest/doctest.h>
#include <optional>
#include <string>
#include <vector>

using quellmoor::log::HistoryJsonFields;
using quellmoor::log::historyJsonFieldsOf;
using quellmoor::log::jsonQuoted;

namespace {
const std::string Good = "{\"utc\":\"2026-03-01T00:00:00.000Z\",\"server\":\"time.example.org\","
                         "\"outcome\":\"completed\",\"offset_ms\":-740,\"uncertainty_ms\":540,"
                         "\"round_trip_ms\":80,\"clock_set\":true}";

// Replaces the first occurrence in a copy, so the caller's text stays as it was. The text must
// contain what is sought: otherwise find gives npos and replace throws std::out_of_range.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
}
std::string served(const std::string& server) {
    return replaced(Good, "time.example.org", server);
}
// Adds a member at the end of the object, after the good ones. A key repeated this way is
// therefore the later of the two.
std::string with(const std::string& field) {
    return replaced(Good, "\"clock_set\":true", "\"clock_set\":true," + field);
}

struct Quoting {
    const char* name;
    std::string text, quoted;
};

struct Reading {
    const char* name;
    std::string line;
    // When false, the server and offset of the row are fillers and are not compared.
    bool read;
    std::string server;
    // Empty in a row that is read means that offset_ms was null.
    std::optional<std::int64_t> offsetMs;
};
} // namespace

TEST_CASE("texts are quoted with control characters, quotes and backslashes escaped") {
    std::string ascii;
    // Built a character at a time because the text begins with a zero byte, at which a plain
    // literal turned into a string would end.
    for (int c = 0; c < 0x80; ++c)
        ascii += char(c);
    const std::vector<Quoting> cases = {
        {"empty", "", "\"\""},
        {"every ASCII character", ascii,
         "\"\\u0000\\u0001\\u0002\\u0003\\u0004\\u0005\\u0006\\u0007\\b\\t\\n\\u000b\\f\\r"
         "\\u000e\\u000f\\u0010\\u0011\\u0012\\u0013\\u0014\\u0015\\u0016\\u0017\\u0018\\u0019"
         "\\u001a\\u001b\\u001c\\u001d\\u001e\\u001f !\\\"#$%&'()*+,-./0123456789:;<=>?@ABCDEF"
         "GHIJKLMNOPQRSTUVWXYZ[\\\\]^_`abcdefghijklmnopqrstuvwxyz{|}~\x7f\""},
        {"beyond ASCII as it is", "\xf0\x9f\x98\x80 \xe2\x80\xa8 \xe6\x97\xb6.\xc3\xa9",
         "\"\xf0\x9f\x98\x80 \xe2\x80\xa8 \xe6\x97\xb6.\xc3\xa9\""},
        {"a byte that is no UTF-8", "bad\xff", "\"bad\xef\xbf\xbd\""},
        {"a sequence cut short", "cut\xe6\x97", "\"cut\xef\xbf\xbd\""},
    };
    for (const Quoting& c : cases) {
        CAPTURE(c.name);
        CHECK(jsonQuoted(c.text) == c.quoted);
    }
}

// Raw bytes that are not UTF-8 make the whole line unreadable, while an escaped surrogate without
// its partner only becomes U+FFFD. Null is accepted for offset_ms and round_trip_ms but not for
// uncertainty_ms.
TEST_CASE("a line of JSON gives the history's fields, or nothing") {
    const std::string host = "time.example.org";
    // Numbers pass through a double: 9007199254740993 is 2^53 + 1, which rounds to 2^53 and is
    // accepted, while 2^53 + 2 is refused. So -7.4e2 is a whole -740, but 1e-400, which comes to
    // zero, is refused. The outer object counts as one level of nesting, so 1023 arrays inside it
    // reach the limit of 1024 and one more passes it. Texts holding a zero byte are given with
    // their length, or they would be cut there.
    const std::vector<Reading> cases = {
        {"as written", Good, true, host, -740},
        {"nothing found",
         "{\"utc\":\"x\",\"server\":\"s\",\"outcome\":\"o\",\"offset_ms\":null,"
         "\"uncertainty_ms\":0,\"round_trip_ms\":null,\"clock_set\":false}",
         true, "s", std::nullopt},
        {"an array", "[1,2,3]", false, host, std::nullopt},
        {"a number", "1", false, host, std::nullopt},
        {"an empty object", "{}", false, host, std::nullopt},
        {"empty", "", false, host, std::nullopt},
        {"cut short", Good.substr(0, 60), false, host, std::nullopt},
        {"a raw tab in the server", served("tab\t"), true, "tab\t", -740},
        {"an escaped zero", served("a\\u0000b"), true, std::string("a\0b", 3), -740},
        {"a zero byte after the object", Good + std::string("\0x", 2), false, host, std::nullopt},
        {"a lone high surrogate", served("\\ud800"), true, "\xef\xbf\xbd", -740},
        {"a lone low surrogate", served("\\udc00x"), true, "\xef\xbf\xbdx", -740},
        {"two high surrogates", served("\\ud800\\ud800"), true, "\xef\xbf\xbd\xef\xbf\xbd", -740},
        {"a pair", served("\\ud83d\\ude00"), true, "\xf0\x9f\x98\x80", -740},
        {"an escape of a plain letter", served("ti\\me"), true, "time", -740},
        {"an escape of a tab", served("a\\\tb"), true, "a\tb", -740},
        {"invalid UTF-8", served("bad\xff"), false, host, std::nullopt},
        {"a byte order mark", "\xef\xbb\xbf" + Good, true, host, -740},
        {"offset with a fraction", replaced(Good, "-740", "-740.5"), false, host, std::nullopt},
        {"offset with an exponent", replaced(Good, "-740", "-7.4e2"), true, host, -740},
        {"offset too large", replaced(Good, "-740", "1e400"), false, host, std::nullopt},
        {"offset that comes to zero", replaced(Good, "-740", "1e-400"), false, host, std::nullopt},
        {"offset rounded as a double", replaced(Good, "-740", "9007199254740993"), true, host,
         9007199254740992},
        {"offset past a double's whole numbers", replaced(Good, "-740", "9007199254740994"), false,
         host, std::nullopt},
        {"offset as text", replaced(Good, "-740", "\"-740\""), false, host, std::nullopt},
        {"uncertainty as null", replaced(Good, ":540", ":null"), false, host, std::nullopt},
        {"clock_set as a number", replaced(Good, "true", "1"), false, host, std::nullopt},
        {"the last of a key given twice", with("\"offset_ms\":5"), true, host, 5},
        {"a nested value given last", with("\"server\":[\"a\"]"), false, host, std::nullopt},
        {"a key inside a nested value", with("\"x\":{\"offset_ms\":5}"), true, host, -740},
        {"nested 1024 deep", with("\"x\":" + std::string(1023, '[') + std::string(1023, ']')), true,
         host, -740},
        {"nested 1025 deep", with("\"x\":" + std::string(1024, '[') + std::string(1024, ']')),
         false, host, std::nullopt},
        {"nested far deeper, never closed", with("\"x\":" + std::string(200000, '[')), false, host,
         std::nullopt},
        {"a number without a whole part", with("\"x\":.5"), true, host, -740},
        {"a point after the exponent", with("\"x\":1e5."), false, host, std::nullopt},
        {"a minus and a point", with("\"x\":-."), false, host, std::nullopt},
    };
    for (const Reading& c : cases) {
        CAPTURE(c.name);
        const std::optional<HistoryJsonFields> fields = historyJsonFieldsOf(c.line);
        // A wrong result ends the test case here, since the checks below read through the
        // optional.
        REQUIRE(fields.has_value() == c.read);
        if (!c.read)
            continue;
        CHECK(fields->server == c.server);
        // Both sides are optionals, and an empty one equals only another empty one, so a null
        // offset read as 0 would fail.
        CHECK(fields->offsetMs == c.offsetMs);
    }
}

// The table above compares just the server and the offset; the remaining fields have their values
// checked here.
TEST_CASE("every field is read") {
    const std::optional<HistoryJsonFields> fields = historyJsonFieldsOf(Good);
    REQUIRE(fields);
    CHECK(fields->utc == "2026-03-01T00:00:00.000Z");
    CHECK(fields->server == "time.example.org");
    CHECK(fields->outcome == "completed");
    CHECK(fields->offsetMs == -740);
    CHECK(fields->uncertaintyMs == 540);
    CHECK(fields->roundTripMs == 80);
    CHECK(fields->clockSet);
}

/*
 * Checks how sync records become lines of JSON, how those lines are read back from text or from a
 * fake file system, and how a summary is made of them. Most tests build records with small
 * helpers, write them with lineOf or append, damage or reorder the text, and compare what parse,
 * read or scan returns. Tests that need files make a fresh Rig for each case, so no written file,
 * switch or fault setting carries over. The record tests share one good line, Good, and edit it by
 * text replacement, so its exact wording matters to them. The last tests go from records to the
 * finished sentences and to the rounding of their numbers.
 */
#include "HistoryRecords.h"
#include "core/fakes/FakeLocale.h"
#include "core/fakes/Latin1TextEncoding.h"
#include "core/fakes/MemoryLogFiles.h"
#include "core/fakes/SteppedClock.h"

#include "log/DriftFit.h"
#include "log/HistorySummary.h"
#include "log/SyncHistory.h"

#include <doctest/doctest.h>

#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

using namespace quellmoor::platform;
using namespace quellmoor::log;
using namespace quellmoor::fakes;
using namespace quellmoor::testing;
namespace base = quellmoor::base;

namespace {
// The text with every `from` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    // The search goes on behind the inserted text, so a replacement that contains the pattern
    // ends: "," becomes " , " once and its comma is not found again. The pattern must not be
    // empty, since an empty one is found at each position and the loop would not end.
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string chopped(const std::string& text) {
    // Takes off the last byte, which for a line from lineOf is its line feed.
    return text.substr(0, text.size() - 1);
}

// Blanks after the text, up to the length.
std::string padded(const std::string& text, std::size_t length) {
    // Both lengths are unsigned, so the comparison keeps a text that is already long enough from
    // asking for a huge number of blanks.
    return text + std::string(length > text.size() ? length - text.size() : 0, ' ');
}

const std::string Folder = "/home/q/.local/state/quellmoor";

// A history over fakes held in memory. The members are built in the order they stand, and the log
// needs the four fakes before it while the history needs the log, so reordering them would hand
// over objects not yet built. The log's path is set in the constructor's body, after the history
// exists; that works because the history takes its path from the log when asked.
struct Rig {
    Rig() {
        files.folders.insert(Folder);
        log.LogPath = Folder + "/log.dat";
    }
    // Gives the history file's whole content, so a test can compare bytes and not just the records
    // read from them.
    std::string written() const { return files.content(history.path()); }

    SteppedClock clock;
    FakeLocale locale;
    MemoryLogFiles files;
    Latin1TextEncoding encoding;
    SyncLog log{clock, locale, files, encoding};
    SyncHistory history{log, files};
};

// Compares field by field, so a failure names the field that differs. A field added to SyncRecord
// has to be added here as well, or its loss on the way through a line goes unnoticed.
void checkSameRecord(const SyncRecord& read, const SyncRecord& record) {
    CHECK(read.utc == record.utc);
    // Holds the field to the project's own UTC time type at compile time; another time type might
    // still compare equal above.
    static_assert(std::is_same_v<decltype(read.utc), base::UtcTime>);
    CHECK(read.server == record.server);
    CHECK(read.outcome == record.outcome);
    CHECK(read.offsetMs == record.offsetMs);
    CHECK(read.uncertaintyMs == record.uncertaintyMs);
    CHECK(read.roundTripMs == record.roundTripMs);
    CHECK(read.clockSet == record.clockSet);
}

// A valid line without its line feed, so that tests can change it and then add their own ending.
// Its values are chosen to be found by text: "-740", ":540", "completed" and "true" each occur
// once, so replacing one of them touches a single field.
const std::string Good = chopped(SyncHistory::lineOf(reading(0, -740, true)));
} // namespace

TEST_CASE("a line holds every field and reads back") {
    SyncRecord quoted = timedOut(0);
    // Quotes and a backslash are the characters that would end or bend a JSON string, so this name
    // reads back only if both directions treat escapes alike.
    quoted.server = "[::1]:1313 \"x\"\\";
    quoted.outcome = SyncOutcome::ConnectionFailed;
    // The expected lines fix the order of the fields, the milliseconds in the time and the closing
    // line feed. HourMs + 123 comes out as 01:00:00.123Z. An absent offset or round trip is
    // written as null and not left out, while the uncertainty is then 0.
    const std::vector<std::pair<SyncRecord, std::string>> cases{
        {reading(HourMs + 123, -740, true),
         "{\"utc\":\"2026-03-01T01:00:00.123Z\",\"server\":\"time.example.org\",\"outcome\":"
         "\"completed\",\"offset_ms\":-740,\"uncertainty_ms\":540,\"round_trip_ms\":80,"
         "\"clock_set\":true}\n"},
        {timedOut(0), "{\"utc\":\"2026-03-01T00:00:00.000Z\",\"server\":\"time.example.org\","
                      "\"outcome\":\"timed-out\",\"offset_ms\":null,\"uncertainty_ms\":0,"
                      "\"round_trip_ms\":null,\"clock_set\":false}\n"},
        {quoted, "{\"utc\":\"2026-03-01T00:00:00.000Z\",\"server\":\"[::1]:1313 "
                 "\\\"x\\\"\\\\\",\"outcome\":\"connection-failed\",\"offset_ms\":null,"
                 "\"uncertainty_ms\":0,\"round_trip_ms\":null,\"clock_set\":false}\n"},
    };
    for (const auto& [record, line] : cases) {
        CAPTURE(line);
        CHECK(SyncHistory::lineOf(record) == line);
        // The line goes in with its line feed, and nothing may be counted after it: the end of the
        // text behind a line feed is not a further, empty line.
        const HistoryReading back = SyncHistory::parse(line);
        CHECK(back.skippedLines == 0);
        // Ends the test here if nothing was read, as front() on an empty vector is undefined.
        REQUIRE(back.records.size() == 1);
        checkSameRecord(back.records.front(), record);
    }
}

TEST_CASE("every outcome has a word of its own") {
    // A set drops duplicates, so two outcomes sharing a word would leave fewer than seven entries.
    // It holds views and not copies, so the words must outlive the calls that return them.
    std::set<std::string_view> words;
    // A new outcome has to be added to this list and to the count below; nothing here notices one
    // that is left out.
    for (SyncOutcome outcome :
         {SyncOutcome::Aborted, SyncOutcome::TimedOut, SyncOutcome::ConnectionFailed,
          SyncOutcome::Completed, SyncOutcome::Queried, SyncOutcome::InvalidReply,
          SyncOutcome::Failed}) {
        words.insert(outcomeWord(outcome));
        CHECK(outcomeOfWord(outcomeWord(outcome)) == outcome);
    }
    CHECK(words.size() == 7);
    CHECK(outcomeOfWord("won") == std::nullopt);
}

// A line that is not one this program writes is skipped and counted; the good ones around it
// are read.
TEST_CASE("a damaged line is skipped and counted") {
    // Each entry must cost exactly one skipped line. The empty line counts as damage too, and two
    // records on one line are both lost but counted once. The binary text is given its length of 4
    // because it starts with a zero byte, where a plain C string would end. An offset of null is
    // valid in itself, as after a timeout, but not together with a set clock.
    const std::vector<std::pair<const char*, std::string>> cases{
        {"cut short", Good.substr(0, Good.size() / 2)},
        {"empty line", ""},
        {"binary", std::string("\x00\xff\xfe{", 4)},
        {"an array", "[1,2,3]"},
        {"unknown outcome", replaced(Good, "completed", "won")},
        {"time without zone", replaced(Good, "00:00.000Z", "00:00.000")},
        {"impossible date", replaced(Good, "03-01T", "02-30T")},
        {"offset as text", replaced(Good, "-740", "\"-740\"")},
        {"fractional offset", replaced(Good, "-740", "-740.5")},
        {"negative uncertainty", replaced(Good, ":540", ":-540")},
        {"clock set without an offset", replaced(Good, "-740", "null")},
        {"clock_set missing", replaced(Good, ",\"clock_set\":true", "")},
        {"two records on one line", Good + Good},
    };
    for (const auto& [name, damaged] : cases) {
        INFO(name);
        // The damaged line stands between two good ones. The offset of -100 checked below belongs
        // to the second, which shows that reading took up again at the right line feed.
        const std::string text = SyncHistory::lineOf(reading(0, 0, true)) + damaged + '\n' +
                                 SyncHistory::lineOf(reading(HourMs, -100, true));
        const HistoryReading read = SyncHistory::parse(text);
        CHECK(read.skippedLines == 1);
        REQUIRE(read.records.size() == 2);
        CHECK(read.records.at(1).offsetMs == -100);
    }
}

// A last line without its line feed is still a line.
TEST_CASE("a last line without a line feed is read") {
    const HistoryReading read =
        SyncHistory::parse(chopped(SyncHistory::lineOf(reading(0, -5, true))));
    CHECK(read.records.size() == 1);
    CHECK(read.skippedLines == 0);
}

// The file comes in pieces of any size: a line cut across pieces is read whole, a line of the
// longest length is still read, and one byte more is skipped without being gathered.
TEST_CASE("lines are read whole across pieces") {
    for (const std::int64_t readStep :
         {std::int64_t(1), std::int64_t(7), std::int64_t(4096), std::int64_t(-1)}) {
        CAPTURE(readStep);
        Rig rig;
        // The two good records differ in their offsets, 0 and -100, so the order in which they are
        // handed over can be checked.
        const std::string first = SyncHistory::lineOf(reading(0, 0, true));
        const std::string last = SyncHistory::lineOf(reading(HourMs, -100, true));
        // JSON allows blanks after the object: a good record as long as a line may be.
        const std::string longest = padded(chopped(first), SyncHistory::LongestLine) + '\n';
        // The limit counts the bytes before the line feed: a line padded to LongestLine is read,
        // and this one, a single blank longer, is not.
        const std::string tooLong = padded(chopped(first), SyncHistory::LongestLine + 1) + '\n';
        // Six lines, of which three are good: the first, the padded one and the last, which has no
        // line feed. The broken line and the two overlong ones make up the three skipped. Two
        // overlong lines in a row show that skipping one stops at its line feed and does not
        // swallow or merge the next.
        rig.files.files[rig.history.path()] =
            first + "{\"utc\":\n" + longest + tooLong + tooLong + chopped(last);
        rig.files.readStep = readStep;
        std::vector<std::int64_t> offsets;
        // Scan hands each record to the callback as it goes and leaves the result's own list
        // empty; the result carries only the status and the count of skipped lines.
        const HistoryReading read =
            SyncHistory::scan(rig.files, rig.history.path(), [&](const SyncRecord& record) {
                // A missing offset would show up as -1, a value that is not among the expected
                // ones.
                offsets.push_back(record.offsetMs.value_or(-1));
            });
        CHECK(read.found == HistoryReading::Found::Read);
        CHECK(offsets == std::vector<std::int64_t>{0, 0, -100});
        CHECK(read.skippedLines == 3);
        CHECK(read.records.empty());
        CHECK(rig.files.openHandles() == 0);
    }
}

// Whatever is no regular file is not read, and says what it is.
TEST_CASE("only a regular file is read") {
    using Kind = LogFileSystem::Kind;
    // The first three kinds are named in the message; the remaining one gets the system's general
    // words for an invalid argument.
    const std::vector<std::pair<Kind, std::string>> cases{
        {Kind::NamedPipe, "it is a named pipe, not a regular file"},
        {Kind::SymbolicLink, "it is a symbolic link, not a regular file"},
        {Kind::Device, "it is a device, not a regular file"},
        {Kind::Other, "Invalid argument"},
    };
    for (const auto& [kind, error] : cases) {
        CAPTURE(error);
        Rig rig;
        // An append that returns no error has gone through, so CHECK_FALSE means success here. The
        // file has to exist before its kind is changed, or the test would meet a missing file and
        // not one of the wrong kind.
        CHECK_FALSE(rig.history.append(reading(0, 0, true)));
        rig.files.openedKind = kind;
        const HistoryReading read = SyncHistory::read(rig.files, rig.history.path());
        CHECK(read.found == HistoryReading::Found::Unreadable);
        CHECK(read.error == error);
        CHECK(read.records.empty());
    }
}

// A line laid out as this program writes it is read without a JSON document; any other is
// read as JSON. Both ways come to the same record, or to none.
TEST_CASE("the own layout and JSON agree") {
    // When a line is to be refused, its offset is a mere filler: the loop goes on to the next case
    // before comparing it.
    struct Case {
        const char* name;
        std::string line;
        bool read;
        std::int64_t offsetMs;
    };
    // Each line differs slightly from the program's own layout, so a shortcut for that layout must
    // either reach the same record or leave the line to the JSON reader. -7.4e2 is -740 and is
    // accepted, as are blanks, an unknown field at the end and a carriage return. -0740 is refused
    // because JSON allows no leading zeros. The offset of 16 digits lies within the whole numbers
    // a double holds exactly, up to 9007199254740992, and must come back to the last digit; the
    // one of 17 digits lies beyond them.
    const std::vector<Case> cases{
        {"as written", Good, true, -740},
        {"blanks between fields", replaced(Good, ",", " , "), true, -740},
        {"fields in another order",
         replaced(Good, "\"clock_set\":true}", "\"clock_set\":true,\"x\":1}"), true, -740},
        {"offset with an exponent", replaced(Good, "-740", "-7.4e2"), true, -740},
        {"offset with a leading zero", replaced(Good, "-740", "-0740"), false, 0},
        {"offset of 16 digits", replaced(Good, "-740", "-1234567890123456"), true,
         -1234567890123456},
        {"offset past what a double holds", replaced(Good, "-740", "-90071992547409930"), false, 0},
        {"minus zero", replaced(Good, "-740", "-0"), true, 0},
        {"a server with an escape", replaced(Good, "time.example.org", "time\\u002eexample.org"),
         true, -740},
        {"a server beyond ASCII", replaced(Good, "time.example.org", "zeit.beispiel.\xc3\xa9"),
         true, -740},
        {"year 0", replaced(Good, "2026-", "0000-"), false, 0},
        {"second 60", replaced(Good, ":00.000Z", ":60.000Z"), false, 0},
        {"a carriage return at the end", Good + '\r', true, -740},
        {"true in capitals", replaced(Good, "true", "TRUE"), false, 0},
    };
    for (const Case& c : cases) {
        INFO(c.name);
        const HistoryReading parsed = SyncHistory::parse(c.line + '\n');
        // A line gives either one record and no skip, or no record and one skip; the two checks
        // together rule out a line that vanishes uncounted.
        CHECK(parsed.records.size() == (c.read ? 1u : 0u));
        CHECK(parsed.skippedLines == (c.read ? 0 : 1));
        // CHECK does not stop the test, so the second condition keeps front() from being called on
        // an empty list after a failure, and the remaining cases still run.
        if (!c.read || parsed.records.empty())
            continue;
        const SyncRecord& record = parsed.records.front();
        CHECK(record.offsetMs == c.offsetMs);
        CHECK(record.utc == Start);
        CHECK(record.uncertaintyMs == 540);
        CHECK(record.roundTripMs == 80);
        CHECK(record.clockSet);
        CHECK(record.outcome == SyncOutcome::Completed);
        CHECK(record.server == (c.line.find("zeit") == std::string::npos
                                    ? std::string("time.example.org")
                                    : std::string("zeit.beispiel.\xc3\xa9")));
    }
}

// Texts are written as they always were: control characters, quotes and backslashes escaped,
// the rest as it is, in UTF-8; numbers in full.
TEST_CASE("a line is written as it always was") {
    std::string ascii;
    for (int c = 0; c < 0x80; ++c)
        ascii += char(c);
    SyncRecord every = reading(0, -740, true);
    every.server = ascii;
    SyncRecord beyond = reading(0, -740, true);
    beyond.server = "\xf0\x9f\x98\x80 \xe2\x80\xa8 \xef\xbf\xbf \xc2\x80 \xc2\xa0 "
                    "\xe6\x97\xb6\xe9\x97\xb4.\xc3\xa9";
    // The ends of the 64-bit range. The smallest value has no positive counterpart in 64 bits, so
    // code that writes a minus and then negates the number would overflow on it.
    SyncRecord largest = timedOut(0);
    largest.server = "s";
    largest.outcome = SyncOutcome::Completed;
    largest.offsetMs = std::numeric_limits<std::int64_t>::max();
    largest.uncertaintyMs = std::numeric_limits<std::int64_t>::max();
    largest.roundTripMs = std::numeric_limits<std::int64_t>::min();
    // Copied only after the fields above are set, so it keeps their server and outcome. The year 1
    // must be filled up to four digits, 0001.
    SyncRecord earliest = largest;
    earliest.utc = std::chrono::sys_days(std::chrono::year(1) / 1 / 1);
    // One beyond 2 to the 53rd in magnitude. A double cannot hold it and would give a last digit
    // of 2, so the 3 in the expected line shows that numbers are not written by way of a double.
    earliest.offsetMs = -9007199254740993;
    earliest.uncertaintyMs = 0;
    earliest.roundTripMs.reset();
    const std::vector<std::tuple<const char*, SyncRecord, std::string>> cases{
        {"every ASCII character", every,
         "{\"utc\":\"2026-03-01T00:00:00.000Z\",\"server\":\"\\u0000\\u0001\\u0002"
         "\\u0003\\u0004\\u0005\\u0006\\u0007\\b\\t\\n\\u000b\\f\\r\\u000e\\u000f"
         "\\u0010\\u0011\\u0012\\u0013\\u0014\\u0015\\u0016\\u0017\\u0018\\u0019"
         "\\u001a\\u001b\\u001c\\u001d\\u001e\\u001f !\\\"#$%&'()*+,-./0123456789"
         ":;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\\\]^_`abcdefghijklmnopqrstuvwxyz{|}"
         "~\x7f\",\"outcome\":\"completed\",\"offset_ms\":-740,\"uncertainty_ms\":"
         "540,\"round_trip_ms\":80,\"clock_set\":true}\n"},
        {"beyond ASCII", beyond,
         "{\"utc\":\"2026-03-01T00:00:00.000Z\",\"server\":\"\xf0\x9f\x98\x80 "
         "\xe2\x80\xa8 \xef\xbf\xbf \xc2\x80 \xc2\xa0 \xe6\x97\xb6\xe9\x97\xb4."
         "\xc3\xa9\",\"outcome\":\"completed\",\"offset_ms\":-740,"
         "\"uncertainty_ms\":540,\"round_trip_ms\":80,\"clock_set\":true}\n"},
        {"the largest numbers", largest,
         "{\"utc\":\"2026-03-01T00:00:00.000Z\",\"server\":\"s\",\"outcome\":"
         "\"completed\",\"offset_ms\":9223372036854775807,\"uncertainty_ms\":"
         "9223372036854775807,\"round_trip_ms\":-9223372036854775808,"
         "\"clock_set\":false}\n"},
        {"the first year, an offset past a double", earliest,
         "{\"utc\":\"0001-01-01T00:00:00.000Z\",\"server\":\"s\",\"outcome\":"
         "\"completed\",\"offset_ms\":-9007199254740993,\"uncertainty_ms\":0,"
         "\"round_trip_ms\":null,\"clock_set\":false}\n"},
    };
    for (const auto& [name, record, line] : cases) {
        INFO(name);
        CHECK(SyncHistory::lineOf(record) == line);
    }
}

// Lines of JSON that this program never wrote are read or refused as they always were.
TEST_CASE("a JSON line is read as it always was") {
    // Puts the field behind all the others. A name the line already has is therefore given a
    // second time, later than the first, which is what the cases with doubled fields need.
    const auto with = [](const std::string& field) {
        return replaced(Good, "\"clock_set\":true", "\"clock_set\":true," + field);
    };
    // The text goes between the quotes as it is, so a case writes its own JSON escapes, or raw
    // bytes to see them refused.
    const auto served = [](const std::string& server) {
        return replaced(Good, "time.example.org", server);
    };
    const auto offset = [](const std::string& number) { return replaced(Good, "-740", number); };
    const std::string host = "time.example.org";
    // The record's own braces are the first level, so 1023 brackets inside them make a depth of
    // 1024, the deepest still read, and 1024 brackets make 1025.
    const auto nested = [&](char open, char close, std::size_t depth) {
        return with("\"x\":" + std::string(depth, open) + std::string(depth, close));
    };
    // The server and the offset count only where the line is to be read; the other cases carry
    // fillers.
    struct Case {
        const char* name;
        std::string line;
        bool read;
        std::string server;
        std::int64_t offsetMs;
    };
    // Several limits show in neighbouring pairs. 9007199254740993 lies halfway between two
    // doubles, rounds to 9007199254740992 and is read as that, while 9007199254740994 is refused.
    // 2e-324 is refused because it is not zero but rounds to zero; 4.9e-324 still reaches the
    // smallest double, and 0.000e999 is truly zero. A field given twice takes its last value, so a
    // wrong last one spoils the line even if the first was right. Some forms that strict JSON
    // forbids, such as a raw tab, .5 or 1.e5, are read all the same.
    const std::vector<Case> cases{
        {"a raw tab in the server", served("tab\t"), true, "tab\t", -740},
        {"a raw zero byte in a string",
         replaced(with("\"x\":\"aZb\""), "aZb", std::string("a\0b", 3)), true, host, -740},
        {"a zero byte after the object", Good + std::string("\0x", 2), false, host, 0},
        {"a zero byte before the object", std::string(1, '\0') + Good, false, host, 0},
        {"an escaped zero", served("a\\u0000b"), true, std::string("a\0b", 3), -740},
        {"an escaped slash", served("a\\/b"), true, "a/b", -740},
        {"an escaped pair", served("\\ud83d\\ude00"), true, std::string("\xf0\x9f\x98\x80"), -740},
        {"an escape of a plain letter", served("ti\\me"), true, "time", -740},
        {"an escape of a blank", served("a\\ b"), true, "a b", -740},
        {"an escape of a letter beyond ASCII", served("a\\\xc3\xa9"), false, host, 0},
        {"an escape cut short", with("\"x\":\"\\u12\""), false, host, 0},
        {"invalid UTF-8", served("bad\xff"), false, host, 0},
        {"an overlong encoding", served("over\xc0\xaf"), false, host, 0},
        {"an encoded surrogate", served("sur\xed\xa0\x80"), false, host, 0},
        {"past the last code point", served("\xf4\x90\x80\x80"), false, host, 0},
        {"a sequence cut short", served("\xf0\x9f\x98"), false, host, 0},
        {"invalid UTF-8 in a key", with("\"\xff\":1"), false, host, 0},
        {"a byte order mark", std::string("\xef\xbb\xbf") + Good, true, host, -740},
        {"blanks around", " \t" + Good + " \t\r", true, host, -740},
        {"a form feed before", '\f' + Good, false, host, 0},
        {"a comma after", Good + ',', false, host, 0},
        {"a second value after", Good + " {}", false, host, 0},
        {"offset too large for a double", offset("1e400"), false, host, 0},
        {"offset too small for a double", offset("1e-400"), false, host, 0},
        {"offset of a double's last whole number", offset("9007199254740992"), true, host,
         9007199254740992},
        {"offset rounded to a double's last whole number", offset("9007199254740993"), true, host,
         9007199254740992},
        {"offset past a double's whole numbers", offset("9007199254740994"), false, host, 0},
        {"offset past 64 bits", offset("18446744073709551616"), false, host, 0},
        {"offset with a point", offset("1.0"), true, host, 1},
        {"offset with nothing after its point", offset("-1."), true, host, -1},
        {"offset with a tiny mantissa", offset("0.0000001e7"), true, host, 1},
        {"a number past a double elsewhere", with("\"x\":[1e999]"), false, host, 0},
        {"a number that comes to zero elsewhere", with("\"x\":2e-324"), false, host, 0},
        {"a subnormal number elsewhere", with("\"x\":4.9e-324"), true, host, -740},
        {"a zero with a huge exponent", with("\"x\":0.000e999"), true, host, -740},
        {"an integer past 64 bits elsewhere", with("\"x\":123456789012345678901234567890"), true,
         host, -740},
        {"a number without a whole part", with("\"x\":.5"), true, host, -740},
        {"a point and an exponent", with("\"x\":1.e5"), true, host, -740},
        {"a point after the exponent", with("\"x\":1e5."), false, host, 0},
        {"a lone minus", with("\"x\":-"), false, host, 0},
        {"a minus and a point", with("\"x\":-."), false, host, 0},
        {"an exponent without digits", with("\"x\":1e"), false, host, 0},
        {"a leading zero", with("\"x\":01"), false, host, 0},
        {"a plus sign", with("\"x\":+1"), false, host, 0},
        {"NaN", with("\"x\":NaN"), false, host, 0},
        {"Infinity", with("\"x\":Infinity"), false, host, 0},
        {"a trailing comma", with("\"x\":[1,]"), false, host, 0},
        {"offset given twice", with("\"offset_ms\":5"), true, host, 5},
        {"server given twice", with("\"server\":\"two\""), true, "two", -740},
        {"server given twice, the last wrong", with("\"server\":null"), false, host, 0},
        {"server given twice, the last right", with("\"server\":1,\"server\":\"ok\""), true, "ok",
         -740},
        {"clock_set given twice, the last wrong", with("\"clock_set\":\"x\""), false, host, 0},
        {"a key with an escape", replaced(Good, "\"utc\"", "\"ut\\u0063\""), true, host, -740},
        {"nested 1024 deep", nested('[', ']', 1023), true, host, -740},
        {"nested 1025 deep", nested('[', ']', 1024), false, host, 0},
        {"nested 2000 deep", nested('[', ']', 2000), false, host, 0},
        {"nested past the longest line", nested('[', ']', SyncHistory::LongestLine), false, host,
         0},
        {"clock_set as a number", replaced(Good, "true", "1"), false, host, 0},
        {"uncertainty as null", replaced(Good, ":540", ":null"), false, host, 0},
        {"a round trip missing", replaced(Good, ",\"round_trip_ms\":80", ""), false, host, 0},
    };
    for (const Case& c : cases) {
        INFO(c.name);
        const HistoryReading parsed = SyncHistory::parse(c.line + '\n');
        CHECK(parsed.records.size() == (c.read ? 1u : 0u));
        CHECK(parsed.skippedLines == (c.read ? 0 : 1));
        if (!c.read || parsed.records.empty())
            continue;
        // Compared as strings with their lengths, so a server with a zero byte inside is checked
        // to its end.
        CHECK(parsed.records.front().server == c.server);
        CHECK(parsed.records.front().offsetMs == c.offsetMs);
    }
}

TEST_CASE("appending follows the logging switch") {
    Rig rig;
    CHECK(rig.history.path() == Folder + "/history.jsonl");
    CHECK_FALSE(rig.history.append(reading(0, 0, true)));
    rig.log.LogEnabled = false;
    // With logging off the record is dropped without an error: callers cannot tell this from a
    // written line by the result.
    CHECK_FALSE(rig.history.append(reading(HourMs, -10, true)));
    rig.log.LogEnabled = true;
    CHECK_FALSE(rig.history.append(reading(2 * HourMs, -20, true)));
    // The record of hour 1 is missing for good; switching logging on again does not bring it back.
    CHECK(rig.written() == SyncHistory::lineOf(reading(0, 0, true)) +
                               SyncHistory::lineOf(reading(2 * HourMs, -20, true)));
    // One lock for each line written, and none for the record that was dropped.
    CHECK(rig.files.locks == 2);
}

// The history lies beside the log, whatever folder the log's path names.
TEST_CASE("the history's path is beside the log's") {
    // The file name and a slash are joined to the folder part of the log's path. For "/log.dat"
    // that folder is "/" itself, hence the two slashes; a bare name counts as lying in ".".
    const std::vector<std::pair<std::string, std::string>> cases{
        {"/var/q/log.dat", "/var/q/history.jsonl"},
        {"/log.dat", "//history.jsonl"},
        {"log.dat", "./history.jsonl"},
        {"/a b/\xc3\xa9t\xc3\xa9/log.dat", "/a b/\xc3\xa9t\xc3\xa9/history.jsonl"},
    };
    for (const auto& [log, history] : cases) {
        CAPTURE(log);
        Rig rig;
        // Changed after the rig is built, so this also shows that the path is worked out from the
        // log's present setting.
        rig.log.LogPath = log;
        CHECK(rig.history.path() == history);
    }
}

// The history is appended through the log's machinery: a disk that fills up part-way leaves
// no fragment behind, and the failure names the history file.
TEST_CASE("a line cut short is taken out again") {
    Rig rig;
    CHECK_FALSE(rig.history.append(reading(0, 0, true)));
    // Holds one good record, so the comparison at the end shows both that the fragment is gone and
    // that the earlier line has survived.
    const std::string before = rig.written();
    // A history line is far longer than 25 bytes, so the room runs out within the line and not
    // between two lines.
    rig.files.writeStep = 10;
    rig.files.room = 25;
    const MaybeError error = rig.history.append(reading(HourMs, -10, true));
    REQUIRE(error);
    // Searching backwards from position 0 can only match at the very start, so this asks whether
    // the text begins with these words. The same form is used for the summary's lines further
    // down.
    CHECK(error->rfind("Cannot write to the history file " + rig.history.path(), 0) == 0);
    CHECK(error->find("No space left on device") != std::string::npos);
    CHECK(rig.written() == before);
}

TEST_CASE("no log location writes no history") {
    Rig rig;
    rig.log.LogPath.clear();
    // An empty log path gives an empty history path, not a file name in the current folder.
    // Appending then reports no error and opens nothing.
    CHECK(rig.history.path().empty());
    CHECK_FALSE(rig.history.append(reading(0, 0, true)));
    CHECK(rig.files.opens == 0);
}

TEST_CASE("the summary tells what is wrong") {
    struct Case {
        const char* name;
        std::optional<std::string> content; // none: no file at all
        std::string problem;
        std::vector<std::string> lines;
    };
    // Two lines of the damaged text are skipped, and the summary gives both the problem and that
    // count. Its literal is split after \x7f because the E that follows is a hex digit and would
    // be taken into the escape.
    const std::vector<Case> cases{
        {"missing",
         std::nullopt,
         "There is no history yet: %1 does not exist. Every sync adds a line to it while "
         "Logging is on.",
         {}},
        {"empty",
         "",
         "The history %1 holds no syncs yet. Every sync adds a line to it while Logging is on.",
         {}},
        {"damaged throughout",
         std::string("\x7f"
                     "ELF\n{\"utc\":\n"),
         "No line of the history %1 could be read: it is damaged.",
         {"2 line(s) of the history could not be read and were skipped."}},
        {"a folder there",
         std::nullopt,
         "The history file %1 cannot be read: it is a folder, not a regular file",
         {}},
    };
    for (const Case& c : cases) {
        INFO(c.name);
        Rig rig;
        const std::string path = rig.history.path();
        if (c.content)
            rig.files.files[path] = *c.content;
        // The case's name doubles as a switch here, so renaming the case means changing this line
        // too. The view makes the comparison go by characters; two plain C strings would be
        // compared by address.
        if (std::string_view(c.name) == "a folder there")
            rig.files.folders.insert(path);
        const HistorySummary summary = HistorySummary::of(SyncHistory::read(rig.files, path), path);
        CHECK(summary.problem == replaced(c.problem, "%1", path));
        CHECK(summary.lines == c.lines);
    }
}

TEST_CASE("the summary states the counts, the drift and the lines skipped") {
    // 25 hourly syncs span 24 hours, and 50 ms an hour makes 1.200 s a day; over 86,400 s that is
    // 13.89 ppm.
    Records records = hourlySets(25, 50);
    // A jump of a whole hour, which must be left out as a step and not bend the drift. It is set
    // before the insertion below, which moves the later records up by one and would make index 10
    // another record.
    records[10].offsetMs = -3'600'000;
    // Placed where its time, one second after hour 4, keeps the list in order. It has no reading,
    // so it raises the syncs to 26 and the failures to 1, while the fit still uses 25.
    records.insert(records.begin() + 5, timedOut(4 * HourMs + 1000));
    HistoryReading reading;
    reading.found = HistoryReading::Found::Read;
    reading.records = records;
    reading.skippedLines = 2;
    const HistorySummary summary = HistorySummary::of(reading, "h");
    CHECK_FALSE(summary.problem);
    // The whole list is compared, so the order is fixed too: counts, drift, steps left out, lines
    // skipped.
    CHECK(summary.lines ==
          std::vector<std::string>{
              "26 syncs from 2026-03-01 00:00 to 2026-03-02 00:00 UTC: 25 read the time, 25 set "
              "the clock, 1 failed.",
              "Drift: the clock gains 1.200 s a day (13.89 ppm), within 5.405 s a day; fitted "
              "from 25 syncs.",
              "1 span(s) between syncs left out as steps: the clock moved more than drift "
              "explains.",
              "2 line(s) of the history could not be read and were skipped."});
}

// Read in one pass, the summary comes to the same as from the records kept.
TEST_CASE("the summary read in one pass is the same") {
    Rig rig;
    for (const SyncRecord& record : hourlySets(25, -80))
        CHECK_FALSE(rig.history.append(record));
    // Added to the file directly, since append writes only whole records.
    rig.files.files[rig.history.path()] += "damaged\n";
    const std::string path = rig.history.path();
    const HistorySummary kept = HistorySummary::of(SyncHistory::read(rig.files, path), path);
    const HistorySummary passed = HistorySummary::read(rig.files, path);
    CHECK(passed.lines == kept.lines);
    // Counts, drift and skipped lines. With no step among the spans, the line about steps is left
    // out and the skipped lines move up to third place.
    REQUIRE(passed.lines.size() == 3);
    CHECK(passed.lines[1].rfind("Drift: the clock loses 1.920 s a day (22.22 ppm), within ", 0) ==
          0);
    CHECK(passed.lines[2] == "1 line(s) of the history could not be read and were skipped.");
    CHECK(rig.files.openHandles() == 0);
}

// A drift no quartz clock has, or one the syncs cannot tell from their uncertainty, is no
// number of seconds a day; the counts say "sync" of one sync.
TEST_CASE("the summary says why it tells no drift") {
    using namespace std::chrono;
    // 51 years in milliseconds. The second case uses it as the time of its second sync and,
    // negated, as that sync's offset, so the only span there is counts as a step and nothing is
    // left to fit.
    const std::int64_t yearsAheadMs =
        duration_cast<milliseconds>(sys_days(year(2077) / March / 1) - StartDay).count();
    struct Case {
        const char* name;
        Records records;
        std::string counts, drift;
    };
    // The expected texts are only the beginnings of the lines. In the last case 100 ms within 180
    // s would come to 48 s a day, a figure the summary must not give from so short a span.
    const std::vector<Case> cases{
        {"one sync",
         {reading(0, -50, false)},
         "1 sync from 2026-03-01 00:00 to 2026-03-01 00:00 UTC: 1 read the time, 0 set the "
         "clock, 0 failed.",
         "Drift: too few syncs to tell."},
        {"a reading decades off",
         {reading(0, 0, true), reading(yearsAheadMs, -yearsAheadMs, false)},
         "2 syncs from 2026-03-01 00:00 to 2077-03-01 00:00 UTC",
         "Drift: too little to go on. Every span between syncs was a step"},
        {"three minutes",
         {reading(0, 0, true), reading(180'000, -100, false)},
         "2 syncs from ",
         "Drift: too little to go on. The syncs span too short a time"},
    };
    for (const Case& c : cases) {
        INFO(c.name);
        HistoryReading history;
        history.found = HistoryReading::Found::Read;
        history.records = c.records;
        const HistorySummary summary = HistorySummary::of(history, "h");
        CHECK_FALSE(summary.problem);
        REQUIRE(summary.lines.size() >= 2);
        CHECK(summary.lines.at(0).rfind(c.counts, 0) == 0);
        CHECK(summary.lines.at(1).rfind(c.drift, 0) == 0);
        // The missing drift must show in the data as well as in the words, so that users of the
        // summary find no number there.
        CHECK_FALSE(summary.drift.gain);
    }
}

TEST_CASE("the summary says when there are too few") {
    HistoryReading history;
    history.found = HistoryReading::Found::Read;
    history.records = {reading(0, -50, false)};
    const HistorySummary summary = HistorySummary::of(history, "h");
    CHECK_FALSE(summary.problem);
    // Exactly two lines: with no steps and no damaged lines, nothing is said about either.
    REQUIRE(summary.lines.size() == 2);
    CHECK(summary.lines.at(1).rfind("Drift: too few syncs to tell.", 0) == 0);
}

// The summary's numbers: a tie rounds up, as it always did, whatever the C library does.
TEST_CASE("the summary's numbers are rounded as they always were") {
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    // 0.0625, 0.125, 0.375, 1162.625 and 2.5 are exact in binary and so are true ties; rounding to
    // the even digit would give 0.062, 0.12 and 2 for three of them. 9.9996 must carry into a new
    // digit and become 10.000. With no decimals there is no point either. 1e20 is larger than a
    // 64-bit integer can hold, so the digits cannot come from a plain conversion to one.
    const std::vector<Case> cases{
        {0.0625, 3, "0.063"},
        {0.125, 2, "0.13"},
        {0.375, 2, "0.38"},
        {1162.625, 2, "1162.63"},
        {0.0624, 3, "0.062"},
        {9.9996, 3, "10.000"},
        {999.9996, 3, "1000.000"},
        {0.0, 3, "0.000"},
        {2.5, 0, "3"},
        {13.888888, 2, "13.89"},
        {1e20, 2, "100000000000000000000.00"},
    };
    for (const Case& c : cases) {
        INFO(c.text);
        CHECK(fixedPoint(c.value, c.decimals) == c.text);
    }
}

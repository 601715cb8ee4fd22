/*
 * Checks that numbered marks in a message pattern are replaced by texts, through two ways in. A
 * table of cases gives one function a ready list of strings; a second test passes numbers and
 * strings of several kinds directly. Two of the platform's own message patterns take the second
 * way, so a change to their wording fails here too.
 */
#include "base/Placeholders.h"
#include "platform/PlatformTexts.h"

#include <cstdint>
#include <doctest/doctest.h>
#include <limits>
#include <string>
#include <vector>

using quellmoor::base::fillPlaceholders;

namespace {
struct Case {
    const char* name;
    std::string pattern;
    std::vector<std::string> texts;
    std::string filled;
};
} // namespace

TEST_CASE("placeholders are filled by their numbers, each text put in once and as it is") {
    // The row whose first text holds %2 rules out filling number by number over the whole string:
    // that %2 would then become 64. In "%%1" the first percent sign has no digit after it and
    // stays, while %1 becomes x.
    const std::vector<Case> cases = {
        {"one", "%1 is not a regular file", {"/lib/x.so"}, "/lib/x.so is not a regular file"},
        {"in order",
         "%1 could not be started: %2",
         {"gedit", "No such file"},
         "gedit could not be started: No such file"},
        {"out of order", "%2, then %1", {"first", "second"}, "second, then first"},
        {"twice", "%1 and %1 again", {"x"}, "x and x again"},
        {"a text holding placeholders",
         "%1 is cut short: %2 bytes",
         {"/a %2 b %1/lib.so", "64"},
         "/a %2 b %1/lib.so is cut short: 64 bytes"},
        {"no text for it", "%1 of %2", {"one"}, "one of %2"},
        {"no texts at all", "%1 stays", {}, "%1 stays"},
        {"percent signs that mark nothing", "100% %0 %a %", {"x"}, "100% %0 %a %"},
        {"a doubled percent sign", "%%1", {"x"}, "%x"},
        {"the ninth", "%9%1", {"1", "2", "3", "4", "5", "6", "7", "8", "9"}, "91"},
        {"an empty text", "[%1]", {""}, "[]"},
        {"UTF-8 text",
         "%1: %2",
         {"/home/zoë/时间", "Keine Berechtigung é"},
         "/home/zoë/时间: Keine Berechtigung é"},
        {"empty pattern", "", {"x"}, ""},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        CHECK(quellmoor::base::placeholders::filled(c.pattern, c.texts) == c.filled);
    }
}

TEST_CASE("numbers are written in decimal, strings of every kind are taken") {
    namespace Texts = quellmoor::platform::PlatformTexts;
    CHECK(fillPlaceholders(Texts::FileCutShort, std::string("/lib/x.so"), std::uint64_t(64), 32) ==
          "/lib/x.so is cut short: 64 bytes are needed, the file has 32");
    CHECK(fillPlaceholders(Texts::LogLockHeld, 5) ==
          "another program has kept the file locked for more than 5 seconds");
    // The smallest signed value has no positive counterpart in 64 bits, so a conversion that
    // negates before writing digits would overflow.
    CHECK(fillPlaceholders("%1 %2 %3", std::numeric_limits<std::int64_t>::min(), "text",
                           std::string_view("view")) == "-9223372036854775808 text view");
    // Passed through a signed 64-bit type, this value would come out as -1.
    CHECK(fillPlaceholders("%1", std::numeric_limits<std::uint64_t>::max()) ==
          "18446744073709551615");
    CHECK(fillPlaceholders("nothing to fill") == "nothing to fill");
}

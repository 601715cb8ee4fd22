/*
 * Checks that system error texts come out as valid UTF-8 whatever bytes they hold, and that plain
 * C-locale texts pass through unchanged.
 */
#include "platform/linux/SystemError.h"

#include <doctest/doctest.h>

#include <cerrno>
#include <cstring>
#include <string>

using quellmoor::platform::systemError;
using quellmoor::platform::utf8OrReplaced;

namespace {
struct Row {
    const char* name;
    std::string bytes;
    std::string utf8;
};
const std::string Replacement = "\xef\xbf\xbd";
} // namespace

TEST_CASE("the system's words become UTF-8, each stray byte U+FFFD") {
    // Replacement goes by byte, not by character: the two bytes left of a cut euro sign give two
    // marks. C0 AF, an overlong slash, must not decode to a slash.
    const Row rows[] = {
        {"ASCII", "Operation not permitted", "Operation not permitted"},
        {"UTF-8 stays", "Op\xc3\xa9ration \xe2\x82\xac", "Op\xc3\xa9ration \xe2\x82\xac"},
        {"Latin-1", "Op\xe9ration non permise", "Op" + Replacement + "ration non permise"},
        {"a character cut short at the end", "fin \xe2\x82", "fin " + Replacement + Replacement},
        {"a lone continuation byte", "a\x80z", "a" + Replacement + "z"},
        {"an overlong form", "\xc0\xaf", Replacement + Replacement},
        {"nothing", "", ""},
    };
    for (const Row& row : rows) {
        CAPTURE(row.name);
        CHECK(utf8OrReplaced(row.bytes) == row.utf8);
    }
}

TEST_CASE("in the C locale the words are the C library's own") {
    // A program starts in the C locale, and nothing here calls setlocale.
    CHECK(systemError(EPERM) == std::strerror(EPERM));
    CHECK(systemError(ENOENT) == std::strerror(ENOENT));
}

// International host names in the ASCII form the resolver takes, through libidn2.

#include "platform/linux/Idn2HostNames.h"

#include <doctest/doctest.h>

#include <optional>
#include <string>
#include <vector>

using quellmoor::platform::Idn2HostNames;

TEST_CASE("names with an ASCII form") {
    struct Row {
        const char* name;
        std::string text;
        std::string ascii;
    };
    const std::vector<Row> rows{
        {"one label beyond ASCII",
         "zeit.b\xc3\xbc"
         "cher.example",
         "zeit.xn--bcher-kva.example"},
        {"trailing dot",
         "zeit.b\xc3\xbc"
         "cher.example.",
         "zeit.xn--bcher-kva.example."},
        // Without the transitional mappings: the sharp s stays, as in a URL today.
        {"sharp s",
         "stra\xc3\x9f"
         "e.de",
         "xn--strae-oqa.de"},
        {"capitals mapped",
         "B\xc3\x9c"
         "CHER.de",
         "xn--bcher-kva.de"},
        {"full-width letters mapped", "\xef\xbc\xa1\xef\xbc\xa2\xef\xbc\xa3\xc3\xbc.de",
         "xn--abc-joa.de"},
        {"ideographic full stop",
         "\xc3\xbc\xe3\x80\x82"
         "de",
         "xn--tda.de"},
        // ASCII labels are the caller's to judge, as they are.
        {"ASCII labels kept",
         "B\xc3\xbc"
         "cher.Example",
         "xn--bcher-kva.Example"},
        {"underscore beside a letter beyond ASCII", "\xc3\xbc_x.de", "xn--_x-wka.de"},
    };
    for (const Row& row : rows) {
        const std::string name = row.name;
        CAPTURE(name);
        CHECK(Idn2HostNames().toAscii(row.text) == std::optional<std::string>(row.ascii));
    }
}

// Too long for the resolver, but still a name: the caller says what is too long.
TEST_CASE("a name too long keeps its ASCII form") {
    std::string name;
    for (int i = 0; i < 5; ++i)
        name += std::string(55, 'a') + "\xc3\xbc.";
    const std::optional<std::string> ascii = Idn2HostNames().toAscii(name);
    REQUIRE(ascii.has_value());
    CHECK(ascii->size() == 320);
    CHECK(ascii->starts_with("xn--" + std::string(55, 'a') + "-8yf.xn--"));
}

TEST_CASE("names without an ASCII form") {
    struct Row {
        const char* name;
        std::string text;
    };
    const std::vector<Row> rows{
        {"empty", ""},
        {"a blank", "\xc3\xbc \xc3\xbc.de"},
        {"a slash", "\xc3\xbc/x.de"},
        {"a NUL inside", std::string("\xc3\xbc\0x.de", 7)},
        {"not UTF-8", "\xc3\xbc\xff.de"},
    };
    for (const Row& row : rows) {
        const std::string name = row.name;
        CAPTURE(name);
        CHECK_FALSE(Idn2HostNames().toAscii(row.text).has_value());
    }
}

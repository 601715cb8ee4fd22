#include "platform/windows/WindowsHostNames.h"

#include <doctest/doctest.h>

#include <optional>
#include <string>

using quellmoor::platform::windows::WindowsHostNames;

TEST_CASE("an international name is given in its ASCII form") {
    struct Case {
        const char* name;
        std::optional<std::string> ascii;
    };
    const Case cases[] = {
        {"b\xc3\xbc"
         "cher.example",
         "xn--bcher-kva.example"},
        {"\xe3\x83\x89\xe3\x83\xa1\xe3\x82\xa4\xe3\x83\xb3.\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88",
         "xn--eckwd4c7c.xn--zckzah"},
        {"time.example.org", "time.example.org"},
        {"", std::nullopt},
        // A label beyond 63 characters once converted has no such form.
        {"\xc3\xbc"
         "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.example",
         std::nullopt},
    };
    const WindowsHostNames names;
    for (const Case& c : cases) {
        CAPTURE(c.name);
        CHECK(names.toAscii(c.name) == c.ascii);
    }
}

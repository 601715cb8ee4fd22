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

// A name longer than a name may be once converted still has its ASCII form, so that its
// length is what the caller refuses it for; Windows converts at most 255 characters at once.
TEST_CASE("a name too long once converted is given in full") {
    std::string name;
    std::string ascii;
    for (int i = 0; i < 5; ++i) {
        name += std::string(45, 'a') + "\xc3\xbc.";
        ascii += "xn--" + std::string(45, 'a') + "-jye.";
    }
    CHECK(WindowsHostNames().toAscii(name) == ascii);
}

#pragma once

#include "platform/TextEncoding.h"

#include <optional>

namespace quellmoor::platform::windows {

// The character sets of Windows' code pages (WideCharToMultiByte), named as WindowsLocale
// names the user's ("CP1252", "UTF-8") or as iconv names them ("ISO-8859-1", "KOI8-R",
// "windows-1251", "ANSI_X3.4-1968"). Nothing is written in a look-alike: a character the set
// cannot hold exactly is '?', one for each character.
class WindowsTextEncoding : public TextEncoding {
public:
    std::string encode(std::string_view utf8, const std::string& characterSet) const override;

    // The code page of a character set's name; nothing for a name Windows has no page for.
    static std::optional<unsigned> codePageOf(const std::string& characterSet);
};

} // namespace quellmoor::platform::windows

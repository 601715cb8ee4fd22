#include "WindowsTextEncoding.h"

#include "platform/VisibleTextUtf8.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace quellmoor::platform::windows {

namespace {
constexpr char Unmappable = '?';
constexpr unsigned Utf8Page = CP_UTF8;
constexpr unsigned AsciiPage = 20127;
constexpr unsigned Iso8859Pages = 28590; // ISO-8859-n is page 28590 + n
constexpr unsigned Koi8RPage = 20866;
constexpr unsigned Koi8UPage = 21866;

std::string upper(const std::string& text) {
    std::string result = text;
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return result;
}

std::optional<unsigned> numberAfter(const std::string& name, std::string_view prefix) {
    if (!name.starts_with(prefix) || name.size() == prefix.size())
        return std::nullopt;
    unsigned number = 0;
    const char* end = name.data() + name.size();
    const auto [stop, error] = std::from_chars(name.data() + prefix.size(), end, number);
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return number;
}

// The length of the UTF-8 sequence a byte begins; 1 for a byte that begins none, so that a
// damaged text still moves on.
std::size_t sequenceLength(unsigned char lead) {
    if (lead >= 0xF0 && lead < 0xF8)
        return 4;
    if (lead >= 0xE0)
        return lead < 0xF0 ? 3 : 1;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

// One '?' for each character outside ASCII; one beyond the Basic Multilingual Plane counts
// twice, as the log has always written it in a set the system does not know.
std::string asciiOnly(std::string_view utf8) {
    std::string bytes;
    bytes.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = std::min(sequenceLength(lead), utf8.size() - i);
        if (lead < 0x80)
            bytes += char(lead);
        else
            bytes.append(length == 4 ? 2 : 1, Unmappable);
        i += length;
    }
    return bytes;
}

// One character in the code page, or nothing when the page cannot hold it exactly: best fit
// would write a look-alike ("a" for "ā") that reads as something else.
std::optional<std::string> inPage(unsigned page, const std::wstring& character) {
    char bytes[16];
    BOOL usedDefault = FALSE;
    int length =
        WideCharToMultiByte(page, WC_NO_BEST_FIT_CHARS, character.data(), int(character.size()),
                            bytes, sizeof bytes, nullptr, &usedDefault);
    // Some pages take no flags at all.
    if (length == 0 && GetLastError() == ERROR_INVALID_FLAGS)
        length = WideCharToMultiByte(page, 0, character.data(), int(character.size()), bytes,
                                     sizeof bytes, nullptr, &usedDefault);
    if (length <= 0 || usedDefault)
        return std::nullopt;
    return std::string(bytes, std::size_t(length));
}

std::wstring utf16Of(char32_t code) {
    if (code <= 0xFFFF)
        return std::wstring(1, wchar_t(code));
    const char32_t beyond = code - 0x10000;
    return {wchar_t(0xD800 + (beyond >> 10)), wchar_t(0xDC00 + (beyond & 0x3FF))};
}
} // namespace

std::optional<unsigned> WindowsTextEncoding::codePageOf(const std::string& characterSet) {
    const std::string name = upper(characterSet);
    if (name == "UTF-8" || name == "UTF8")
        return Utf8Page;
    if (name == "ANSI_X3.4-1968" || name == "ASCII" || name == "US-ASCII")
        return AsciiPage;
    if (name == "KOI8-R")
        return Koi8RPage;
    if (name == "KOI8-U")
        return Koi8UPage;
    std::optional<unsigned> page;
    if (const auto part = numberAfter(name, "ISO-8859-"); part && *part >= 1 && *part <= 16)
        page = Iso8859Pages + *part;
    else if (const auto number = numberAfter(name, "CP"))
        page = number;
    else if (const auto windows = numberAfter(name, "WINDOWS-"))
        page = windows;
    if (!page || !IsValidCodePage(*page))
        return std::nullopt;
    return page;
}

// Character by character, so that each one the page cannot hold is one '?', and a byte
// that is no part of a character is one '?' too.
std::string WindowsTextEncoding::encode(std::string_view utf8,
                                        const std::string& characterSet) const {
    const std::optional<unsigned> page = codePageOf(characterSet);
    if (!page)
        return asciiOnly(utf8);
    std::string bytes;
    bytes.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const VisibleText::utf8::Decoded character = VisibleText::utf8::decodeAt(utf8, at);
        if (character.length == 0) {
            bytes += Unmappable;
            at += std::min(sequenceLength(static_cast<unsigned char>(utf8[at])), utf8.size() - at);
            continue;
        }
        // Not every page writes ASCII as ASCII (EBCDIC's do not): each character is asked.
        if (*page == Utf8Page)
            bytes.append(utf8.substr(at, character.length));
        else
            bytes += inPage(*page, utf16Of(character.code)).value_or(std::string(1, Unmappable));
        at += character.length;
    }
    return bytes;
}

} // namespace quellmoor::platform::windows

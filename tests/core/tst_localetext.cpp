/*
 * Checks, byte for byte, how GlibcLocale turns text in a named character set into UTF-8, with
 * damaged input, an unknown set and converters that hold letters back.
 */
#include "platform/linux/GlibcLocale.h"

#include <doctest/doctest.h>

#include <string>

using quellmoor::platform::GlibcLocale;

namespace {
struct Row {
    const char* name;
    const char* set;
    std::string bytes;
    std::string utf8;
};
// U+FFFD in UTF-8. The UTF-8 rows expect one for each unreadable byte, so the two bytes of a
// character cut short give two.
const std::string Replacement = "\xef\xbf\xbd";
// U+0BB8 U+0BCD U+0BB0 U+0BC0, the one TSCII byte 0x82 stands for.
const std::string Sri = "\xe0\xae\xb8\xe0\xaf\x8d\xe0\xae\xb0\xe0\xaf\x80";

// Zero or fewer times gives an empty string.
std::string repeated(const std::string& text, int times) {
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}
} // namespace

TEST_CASE("a locale's text is read from its own character set into UTF-8") {
    // In UTF-8 only the bad bytes are replaced. In the EUC-JP and ASCII rows one failure sends the
    // whole text through the fallback, where each byte becomes the character of the same number:
    // e4 becomes U+00E4, written c3 a4. Where a letter is held back, the converter must be flushed
    // at the end, or "hai" would lose its "i".
    const Row rows[] = {
        {"UTF-8 stays", "UTF-8", "M\xc3\xa4rz", "M\xc3\xa4rz"},
        {"UTF-8, a stray byte", "UTF-8", "M\xe4rz", "M" + Replacement + "rz"},
        {"UTF-8, a character cut short at the end", "UTF-8", "fin \xe2\x82",
         "fin " + Replacement + Replacement},
        {"UTF-8, a lone continuation byte", "UTF-8", "a\x80z", "a" + Replacement + "z"},
        {"Latin-1", "ISO-8859-1", "M\xe4rz", "M\xc3\xa4rz"},
        {"Latin-1, a C1 control stays a character", "ISO-8859-1", "Apr\x85il", "Apr\xc2\x85il"},
        {"EUC-JP", "EUC-JP", "14\xbb\xfe", "14\xe6\x99\x82"},
        {"EUC-JP cut short: the whole text byte by byte", "EUC-JP", "\xbb\xfe\xbb",
         "\xc2\xbb\xc3\xbe\xc2\xbb"},
        {"ASCII cannot read it: byte by byte", "ANSI_X3.4-1968", "M\xe4rz", "M\xc3\xa4rz"},
        {"a set no converter knows: byte by byte", "NO-SUCH-SET", "M\xe4rz", "M\xc3\xa4rz"},
        {"one byte for four characters", "TSCII", "\x82", Sri},
        {"many of them, longer than one pass of the converter", "TSCII", std::string(200, '\x82'),
         repeated(Sri, 200)},
        {"TCVN holds the last letter back for an accent", "TCVN5712-1", "hai", "hai"},
        {"TCVN, an accent joins the letter before", "TCVN5712-1", "ha\xb3", "h\xc3\xa1"},
        {"CP1255 holds the last letter back too", "CP1255", "\xf9\xec\xe5\xed",
         "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d"},
        {"nothing", "EUC-JP", "", ""},
    };
    for (const Row& row : rows) {
        CAPTURE(row.name);
        CHECK(GlibcLocale::utf8Of(row.bytes, row.set) == row.utf8);
    }
}

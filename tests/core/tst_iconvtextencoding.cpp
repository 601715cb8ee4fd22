/*
 * Feeds rows of text through the iconv converter and compares the resulting bytes, adding one long
 * row to the table that TextEncodingRows.h supplies.
 */
#include "platform/linux/IconvTextEncoding.h"

#include "TextEncodingRows.h"

#include <doctest/doctest.h>

#include <string>
#include <vector>

using quellmoor::platform::IconvTextEncoding;
using quellmoor::testing::TextEncodingRow;

TEST_CASE("a text is written in the named character set, '?' for what it cannot hold") {
    // A local vector, so that a further row can join it. In that row the euro sign's three bytes,
    // e2 82 ac, become one '?', and the '!' after it shows that the conversion goes on.
    std::vector<TextEncodingRow> rows = quellmoor::testing::textEncodingRowsOfEverySystem();
    // Longer than one pass of the conversion, with a character it cannot hold near the end.
    rows.push_back(
        {"long Latin-1", "ISO-8859-1",
         "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
         "0123456789012345678901234567890123456789012345678901234567890123456789012345678901"
         "0123456789012345678901234567890123456789012345678901234567890123456789012345678901"
         "0123456789012345678901234567890123456789012345678901234567890123456789012345678901"
         "\xe2\x82\xac!",
         "\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9"
         "0123456789012345678901234567890123456789012345678901234567890123456789012345678901"
         "0123456789012345678901234567890123456789012345678901234567890123456789012345678901"
         "0123456789012345678901234567890123456789012345678901234567890123456789012345678901"
         "?!"});
    // One object serves every row, so no result may depend on the text converted before it.
    const IconvTextEncoding encoding;
    for (const TextEncodingRow& row : rows) {
        CAPTURE(row.name);
        CHECK(encoding.encode(row.text, row.set) == row.bytes);
    }
}

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quellmoor::log {

// A history line's fields as JSON gives them, before their texts are read as a time and an
// outcome: what any JSON object with the history's keys comes to.
struct HistoryJsonFields {
    std::string utc, server, outcome; // UTF-8
    std::optional<std::int64_t> offsetMs;
    std::int64_t uncertaintyMs = 0;
    std::optional<std::int64_t> roundTripMs;
    bool clockSet = false;
};

// The JSON string of the UTF-8 text, quoted: control characters, quotes and backslashes
// escaped, everything else as it is; a byte that is not UTF-8 becomes U+FFFD.
std::string jsonQuoted(std::string_view utf8);

// The fields of a line that holds one JSON object with every key of the history of the
// right type; nothing for any other line. Whole milliseconds are numbers a double holds
// exactly; a key given twice counts as its last value. Nesting deeper than 1024 is refused,
// and no document is built: a line costs no more memory than its length.
std::optional<HistoryJsonFields> historyJsonFieldsOf(std::string_view line);

} // namespace quellmoor::log

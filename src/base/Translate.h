#pragma once

#include <string_view>

namespace quellmoor::base {

// Every text a user reads passes through here on its way out, so that a translation can be
// put in later at this one place. Today the program speaks English only and each text is
// answered with itself.
//
// A translation would look the English text up in the catalogue of the user's language
// (chosen once at start-up from LC_MESSAGES, and held for the whole run) and answer a view
// into that catalogue, which outlives every caller; a text the catalogue lacks is answered
// with itself, as now. Placeholders such as %1 stay in the translated text, in whatever order
// the language needs them, and are filled only after this call.
//
// The sync log and the history are records, not messages: their own texts stay in English
// whatever the user's language, and never come here.
constexpr std::string_view tr(std::string_view text) {
    return text;
}

} // namespace quellmoor::base

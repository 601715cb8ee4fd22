#pragma once

#include "platform/MaybeError.h"

#include <string>
#include <string_view>

namespace quellmoor::app {

// Standard output and standard error of a command-line run, in UTF-8, where a failed write to
// standard output is not lost without a word.
namespace ConsoleOutput {
// Writes the text and flushes it; on failure, the system's reason.
platform::MaybeError write(std::string_view text);

// Writes the text; when standard output cannot take it, says so on standard error with the
// reason and the text itself, and returns false.
bool writeOrReport(std::string_view text);

// One line on standard error, its end added.
void errorLine(std::string_view line);
} // namespace ConsoleOutput

} // namespace quellmoor::app

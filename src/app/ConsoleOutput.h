#pragma once

#include "platform/MaybeError.h"

#include <QString>

namespace quellmoor::app {

// Standard output of a command-line run, where a failed write is not lost without a word.
namespace ConsoleOutput {
// Writes the text and flushes it; on failure, the system's reason.
platform::MaybeError write(const QString& text);

// Writes the text; when standard output cannot take it, says so on standard error with the
// reason and the text itself, and returns false.
bool writeOrReport(const QString& text);
} // namespace ConsoleOutput

} // namespace quellmoor::app

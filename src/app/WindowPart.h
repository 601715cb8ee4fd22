#pragma once

#include "CommandLine.h"

namespace quellmoor::app {

// The window part is a private shared module, installed beside the program's own libraries
// (lib/quellmoor/) and found through the program's run path.
namespace WindowPart {
inline constexpr char FileName[] = "libquellmoor-window.so";
inline constexpr char EntryName[] = "quellmoor_run_window";
using Entry = int (*)(int argc, char** argv, const CommandLine* options);
} // namespace WindowPart

} // namespace quellmoor::app

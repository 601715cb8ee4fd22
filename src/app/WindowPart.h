#pragma once

#include "CommandLine.h"

// The window module's one entry, defined in the module and looked up by the program: it runs
// the window. The program loads it only when the window is wanted, so that a sync from the
// command line never loads Qt Widgets and Gui.
extern "C" __attribute__((visibility("default"))) int
quellmoor_run_window(int argc, char** argv, const quellmoor::app::CommandLine* options);

namespace quellmoor::app {

namespace WindowPart {
inline constexpr char FileName[] = "libquellmoor-window.so";
inline constexpr char EntryName[] = "quellmoor_run_window";
using Entry = decltype(&quellmoor_run_window);
} // namespace WindowPart

// Loads the window module and runs the window from it; ExitCode::WindowMissing, said on
// standard error, when the module cannot be loaded.
int runWindow(int argc, char** argv, const CommandLine& options);

} // namespace quellmoor::app

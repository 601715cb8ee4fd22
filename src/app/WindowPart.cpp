// The entry of the window part, the one symbol this shared module exports. The program's
// main() loads the module only when the window is wanted, so that a sync from the command
// line never loads Qt Widgets and Gui.

#include "WindowPart.h"

namespace quellmoor::app {

int runWindow(int argc, char** argv, const CommandLine& options);

extern "C" Q_DECL_EXPORT int quellmoor_run_window(int argc, char** argv,
                                                  const CommandLine* options) {
    return runWindow(argc, argv, *options);
}

} // namespace quellmoor::app

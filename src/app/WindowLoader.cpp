#include "AppTexts.h"
#include "ConsoleOutput.h"
#include "PrivateModule.h"
#include "WindowPart.h"

#include "base/Placeholders.h"

namespace quellmoor::app {

int runWindow(int argc, char** argv, const CommandLine& options) {
    const ModuleEntry entry = privateModuleEntry(WindowPart::FileName, WindowPart::EntryName);
    if (!entry.function) {
        // The command line is a package of its own, which a server installs without the window.
        const std::string_view problem =
            entry.fileMissing ? ModuleTexts::WindowNotInstalled : ModuleTexts::WindowMissing;
        ConsoleOutput::errorLine(base::fillPlaceholders(problem, entry.error));
        return ExitCode::WindowMissing;
    }
    return reinterpret_cast<WindowPart::Entry>(entry.function)(argc, argv, &options);
}

} // namespace quellmoor::app

#include "AppTexts.h"
#include "PrivateModule.h"
#include "WindowPart.h"

#include <QTextStream>

namespace quellmoor::app {

int runWindow(int argc, char** argv, const CommandLine& options) {
    const ModuleEntry entry = privateModuleEntry(WindowPart::FileName, WindowPart::EntryName);
    if (!entry.function) {
        // The command line is a package of its own, which a server installs without the window.
        const QLatin1StringView problem =
            entry.fileMissing ? ModuleTexts::WindowNotInstalled : ModuleTexts::WindowMissing;
        QTextStream(stderr) << problem.arg(entry.error) << Qt::endl;
        return ExitCode::WindowMissing;
    }
    return reinterpret_cast<WindowPart::Entry>(entry.function)(argc, argv, &options);
}

} // namespace quellmoor::app

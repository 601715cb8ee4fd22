#include "AppTexts.h"
#include "PrivateModule.h"
#include "WindowPart.h"

#include <QTextStream>

namespace quellmoor::app {

int runWindow(int argc, char** argv, const CommandLine& options) {
    const ModuleEntry entry = privateModuleEntry(WindowPart::FileName, WindowPart::EntryName);
    if (!entry.function) {
        QTextStream(stderr) << ModuleTexts::WindowMissing.arg(entry.error) << Qt::endl;
        return ExitCode::WindowMissing;
    }
    return reinterpret_cast<WindowPart::Entry>(entry.function)(argc, argv, &options);
}

} // namespace quellmoor::app

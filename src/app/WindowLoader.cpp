#include "AppTexts.h"
#include "PrivateModule.h"
#include "WindowPart.h"
#include "platform/VisibleText.h"

#include <QTextStream>

#include <dlfcn.h>

namespace quellmoor::app {

// Loads the window part and runs the window from it. The part stays loaded until the
// process ends: Qt keeps pointers into it (metaobjects, plugins' factories) until then.
int runWindow(int argc, char** argv, const CommandLine& options) {
    void* part = dlopen(privateModulePath(WindowPart::FileName).constData(), RTLD_NOW | RTLD_LOCAL);
    const auto entry =
        part ? reinterpret_cast<WindowPart::Entry>(dlsym(part, WindowPart::EntryName)) : nullptr;
    if (!entry) {
        QTextStream(stderr) << ModuleTexts::WindowMissing.arg(platform::VisibleText::visible(
                                   QString::fromLocal8Bit(dlerror())))
                            << Qt::endl;
        return ExitCode::WindowMissing;
    }
    return entry(argc, argv, &options);
}

} // namespace quellmoor::app

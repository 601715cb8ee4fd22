#include "PrivateModule.h"
#include "WindowPart.h"

#include <QTextStream>

#include <dlfcn.h>

// Loads the window part and runs the window from it. The part stays loaded until the
// process ends: Qt keeps pointers into it (metaobjects, plugins' factories) until then.
int runWindow(int argc, char** argv, const CommandLine& options) {
    void* part = dlopen(privateModulePath(WindowPart::FileName).constData(), RTLD_NOW | RTLD_LOCAL);
    const auto entry =
        part ? reinterpret_cast<WindowPart::Entry>(dlsym(part, WindowPart::EntryName)) : nullptr;
    if (!entry) {
        QTextStream(stderr) << "The window cannot be shown: " << dlerror() << Qt::endl
                            << "Use --sync to sync once without a window." << Qt::endl;
        return ExitCode::WindowMissing;
    }
    return entry(argc, argv, &options);
}

#include "WindowPart.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <dlfcn.h>

namespace {
// The part by its full path, in the program's own library folder. Left to the run path, the
// search would start from whatever calls dlopen(): under AddressSanitizer that is the
// sanitizer's own library, which has no run path, and LD_LIBRARY_PATH would come first.
QByteArray windowPartPath() {
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (program.isEmpty())
        return WindowPart::FileName;
    return QFile::encodeName(QFileInfo(program).path() + u'/' +
                             QLatin1StringView(QUELLMOOR_WINDOW_PART_FOLDER) + u'/' +
                             QLatin1StringView(WindowPart::FileName));
}
} // namespace

// Loads the window part and runs the window from it. The part stays loaded until the
// process ends: Qt keeps pointers into it (metaobjects, plugins' factories) until then.
int runWindow(int argc, char** argv, const CommandLine& options) {
    void* part = dlopen(windowPartPath().constData(), RTLD_NOW | RTLD_LOCAL);
    const auto entry =
        part ? reinterpret_cast<WindowPart::Entry>(dlsym(part, WindowPart::EntryName)) : nullptr;
    if (!entry) {
        QTextStream(stderr) << "The window cannot be shown: " << dlerror() << Qt::endl
                            << "Use --sync to sync once without a window." << Qt::endl;
        return ExitCode::WindowMissing;
    }
    return entry(argc, argv, &options);
}

#include "PrivateModule.h"
#include "AppTexts.h"

#include "base/QtTextBridge.h"
#include "platform/VisibleText.h"
#include "platform/linux/SharedObjectFile.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace quellmoor::app {

namespace {
QString privateModulePath(const char* fileName) {
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (program.isEmpty())
        return QString::fromLatin1(fileName);
    // Clean, so that a message names the file as a user would look for it.
    return QDir::cleanPath(QFileInfo(program).path() + u'/' +
                           QLatin1StringView(QUELLMOOR_PRIVATE_MODULE_FOLDER) + u'/' +
                           QLatin1StringView(fileName));
}
} // namespace

ModuleEntry privateModuleEntry(const char* fileName, const char* entryName) {
    const QString path = privateModulePath(fileName);
    // QLibrary goes on to try other names for a file that is not there, and reports the last.
    if (!QFileInfo::exists(path))
        return {nullptr, platform::VisibleText::visible(ModuleTexts::FileMissing.arg(path)), true};
    if (const platform::MaybeError fault = platform::sharedObjectFault(base::toUtf8(path)))
        return {nullptr, base::fromUtf8(platform::VisibleText::visible(*fault))};
    QLibrary module(path);
    // Every symbol is bound as the module loads, so that a module that does not fit the
    // libraries installed fails here, with a reason, and never half-way through a run.
    module.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (const QFunctionPointer entry = module.resolve(entryName))
        return {entry, {}};
    return {nullptr, platform::VisibleText::visible(module.errorString())};
}

} // namespace quellmoor::app

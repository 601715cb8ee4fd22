#include "PrivateModule.h"
#include "AppTexts.h"

#include "base/Placeholders.h"
#include "platform/VisibleTextUtf8.h"
#include "platform/linux/SharedObjectFile.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace quellmoor::app {

namespace {
namespace fs = std::filesystem;

std::string privateModulePath(const char* fileName) {
    std::error_code error;
    const fs::path program = fs::canonical("/proc/self/exe", error);
    if (error || program.empty())
        return fileName;
    // Clean, so that a message names the file as a user would look for it.
    fs::path path =
        (program.parent_path() / QUELLMOOR_PRIVATE_MODULE_FOLDER / fileName).lexically_normal();
    return path.string();
}

std::string loaderError() {
    const char* said = dlerror();
    return said ? said : "unknown error";
}
} // namespace

ModuleEntry privateModuleEntry(const char* fileName, const char* entryName) {
    const std::string path = privateModulePath(fileName);
    std::error_code error;
    // A file that is not there at all is a part never installed, and is told as such.
    if (!fs::exists(path, error))
        return {
            nullptr,
            platform::VisibleText::visible(base::fillPlaceholders(ModuleTexts::FileMissing, path)),
            true};
    if (const platform::MaybeError fault = platform::sharedObjectFault(path))
        return {nullptr, platform::VisibleText::visible(*fault)};
    // Every symbol is bound as the module loads, so that a module that does not fit the
    // libraries installed fails here, with a reason, and never half-way through a run. Local,
    // so that nothing else loaded later binds to the module's symbols.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        return {nullptr, platform::VisibleText::visible(
                             base::fillPlaceholders(ModuleTexts::CannotLoad, path, loaderError()))};
    dlerror();
    void* entry = dlsym(module, entryName);
    if (!entry) {
        // The loader's words name the file and the entry it lacks.
        const char* said = dlerror();
        const std::string reason =
            said ? said : base::fillPlaceholders(ModuleTexts::NoEntry, entryName, path);
        return {nullptr, platform::VisibleText::visible(reason)};
    }
    return {reinterpret_cast<ModuleEntry::Function>(entry), {}};
}

} // namespace quellmoor::app

#pragma once

#include <string>

namespace quellmoor::app {

// The entry of one of the program's private shared modules (the window, the clock setter),
// or why there is none. The modules are installed in a folder of their own below lib/ (on
// Debian lib/<architecture>/quellmoor/) beside bin/ and opened by their full path: a search by
// name would look in LD_LIBRARY_PATH first.
struct ModuleEntry {
    using Function = void (*)();
    Function function = nullptr;
    std::string error; // the loader's words, made visible
    // The module's file is not there at all: the part of the program was never installed,
    // where a file that is there but does not load is a damaged install.
    bool fileMissing = false;
};

// Loads the module and finds its entry. The module stays loaded until the process ends: what
// it made lives in its code, and Qt keeps pointers into it (metaobjects, plugin factories).
ModuleEntry privateModuleEntry(const char* fileName, const char* entryName);

} // namespace quellmoor::app

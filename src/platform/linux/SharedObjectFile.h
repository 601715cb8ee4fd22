#pragma once

#include "platform/MaybeError.h"

#include <string>

namespace quellmoor::platform {

// Why the file at `path` cannot be handed to the dynamic loader safely, or nothing. The loader
// maps a shared object's segments as its headers place them: a file cut short (a broken
// install, a full disk during an update) maps pages that lie past its end, and the first touch
// of one ends the process with SIGBUS, inside dlopen or later inside the module's code. So the
// file must be a regular file holding every segment, program header and section header that
// its ELF header names. A file that is not an ELF object of this machine's class is the
// loader's to refuse: it only reads such a file, and says why.
// The path is in UTF-8.
MaybeError sharedObjectFault(const std::string& path);

} // namespace quellmoor::platform

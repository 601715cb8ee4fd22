#pragma once

#include "platform/MaybeError.h"

#include <string>

namespace quellmoor::platform {

// Opens a file in the desktop's plain-text editor, started as a separate program that is not
// waited for. The path reaches the editor as exactly one argument, whatever it holds.
class TextEditorLauncher {
public:
    virtual ~TextEditorLauncher() = default;
    virtual MaybeError openInTextEditor(const std::string& path) = 0;
};

} // namespace quellmoor::platform

#pragma once

#include "platform/TextEditorLauncher.h"

#include <string>

namespace quellmoor::platform::windows {

// Opens a file in Notepad through the shell (ShellExecuteExW), not waited for. The path is
// the one parameter, in quotes when it holds a blank, so that it reaches the editor whole.
class ShellTextEditor : public TextEditorLauncher {
public:
    static constexpr char Notepad[] = "notepad.exe";

    explicit ShellTextEditor(std::string program = Notepad);

    MaybeError openInTextEditor(const std::string& path) override;

    // The parameter text the path is handed over as.
    static std::string parametersFor(const std::string& path);

private:
    std::string program_;
};

} // namespace quellmoor::platform::windows

#include "ShellTextEditor.h"

#include "SystemErrorText.h"
#include "WideText.h"

#include "base/Placeholders.h"
#include "base/Translate.h"
#include "platform/PlatformTexts.h"

#include <windows.h>

#include <shellapi.h>

#include <utility>

namespace quellmoor::platform::windows {

ShellTextEditor::ShellTextEditor(std::string program) : program_(std::move(program)) {}

// A Windows path holds no quote, so quotes around it end where it ends; a blank or a tab
// outside quotes would split it.
std::string ShellTextEditor::parametersFor(const std::string& path) {
    if (path.find_first_of(" \t") == std::string::npos)
        return path;
    return '"' + path + '"';
}

MaybeError ShellTextEditor::openInTextEditor(const std::string& path) {
    if (path.empty())
        return std::string(base::tr(EditorTexts::NoFile));
    const std::wstring program = wideFromUtf8(program_);
    const std::wstring parameters = wideFromUtf8(parametersFor(path));
    SHELLEXECUTEINFOW request{};
    request.cbSize = sizeof request;
    // No box of the shell's own: the caller tells the user.
    request.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    request.lpVerb = L"open";
    request.lpFile = program.c_str();
    request.lpParameters = parameters.c_str();
    request.nShow = SW_SHOWNORMAL;
    if (ShellExecuteExW(&request))
        return std::nullopt;
    return base::fillPlaceholders(base::tr(EditorTexts::NotStarted), program_,
                                  systemErrorText(GetLastError()));
}

} // namespace quellmoor::platform::windows

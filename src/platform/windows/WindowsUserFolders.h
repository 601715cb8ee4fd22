#pragma once

#include "platform/UserFolders.h"

namespace quellmoor::platform::windows {

// The program's folder from GetModuleFileNameW; for the state folder and the home, the
// user's local application data (FOLDERID_LocalAppData), which stays on this machine, and the
// user's profile folder (FOLDERID_Profile). Paths in Windows' own form, UTF-8.
class WindowsUserFolders : public UserFolders {
public:
    std::string executableFolder() const override;
    std::string stateHome() const override;
    std::string home() const override;
    // The program files folders (64- and 32-bit) and Windows' own.
    std::vector<std::string> installedFolders() const override;

    // The folder part of a file's path, without a trailing separator; empty for a bare name.
    // A root keeps its separator ("C:\"), as it is no folder without it.
    static std::string folderOf(const std::string& filePath);
};

} // namespace quellmoor::platform::windows

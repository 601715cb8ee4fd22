#include "WindowsUserFolders.h"

#include "WideText.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <string>
#include <utility>
#include <vector>

namespace quellmoor::platform::windows {

namespace {
constexpr DWORD LongestPath = 32768;

std::string knownFolder(REFKNOWNFOLDERID which) {
    wchar_t* path = nullptr;
    std::string folder;
    if (SUCCEEDED(SHGetKnownFolderPath(which, KF_FLAG_DONT_VERIFY, nullptr, &path)) && path)
        folder = utf8FromWide(path);
    CoTaskMemFree(path);
    return folder;
}

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}
} // namespace

std::string WindowsUserFolders::folderOf(const std::string& filePath) {
    const std::size_t last = filePath.find_last_of("\\/");
    if (last == std::string::npos)
        return {};
    std::size_t end = last;
    while (end > 0 && isSeparator(filePath[end - 1]))
        --end;
    // "C:\name" and "\name": the folder is the root itself.
    if (end == 0 || (end == 2 && filePath[1] == ':'))
        return filePath.substr(0, end + 1);
    return filePath.substr(0, end);
}

// The path may be longer than MAX_PATH: the buffer grows until the whole of it fits.
std::string WindowsUserFolders::executableFolder() const {
    for (DWORD size = MAX_PATH; size <= LongestPath; size *= 2) {
        std::wstring path(size, L'\0');
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), size);
        if (length == 0)
            return {};
        if (length < size) {
            path.resize(length);
            return folderOf(utf8FromWide(path));
        }
    }
    return {};
}

std::string WindowsUserFolders::stateHome() const {
    return knownFolder(FOLDERID_LocalAppData);
}

std::string WindowsUserFolders::home() const {
    return knownFolder(FOLDERID_Profile);
}

// An administrator's elevated token owns what an installer made there, and may write it.
std::vector<std::string> WindowsUserFolders::installedFolders() const {
    std::vector<std::string> folders;
    for (const KNOWNFOLDERID& which :
         {FOLDERID_ProgramFiles, FOLDERID_ProgramFilesX86, FOLDERID_Windows}) {
        std::string folder = knownFolder(which);
        if (!folder.empty())
            folders.push_back(std::move(folder));
    }
    return folders;
}

} // namespace quellmoor::platform::windows

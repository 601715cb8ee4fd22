/*
 * Checks the folders the program works with: its own, the user's state folder and the home.
 * Splitting a path is tested on fixed strings, while the real folders are compared with this
 * process's environment and looked up on disk.
 */
#include "platform/windows/WideText.h"
#include "platform/windows/WindowsUserFolders.h"

#include <doctest/doctest.h>

#include <windows.h>

#include <string>

using quellmoor::platform::windows::utf8FromWide;
using quellmoor::platform::windows::wideFromUtf8;
using quellmoor::platform::windows::WindowsUserFolders;

namespace {
// The buffer holds the longest value Windows allows, 32767 characters and the closing null. A
// variable that is unset and one that is empty both give an empty string.
std::string environment(const wchar_t* name) {
    wchar_t value[32768] = {};
    const DWORD length = GetEnvironmentVariableW(name, value, 32768);
    return length == 0 ? std::string() : utf8FromWide(std::wstring(value, length));
}

bool isFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(wideFromUtf8(path).c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, so the folder bit alone would also be found for a
    // path that does not exist.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}
} // namespace

TEST_CASE("a file's folder is its path up to the last separator, a root with its own") {
    struct Case {
        const char* file;
        const char* folder;
    };
    const Case cases[] = {
        {"C:\\Quellmoor\\quellmoor.exe", "C:\\Quellmoor"},
        {"C:\\quellmoor.exe", "C:\\"},
        {"C:/Tools//quellmoor.exe", "C:/Tools"},
        {"\\\\server\\share\\quellmoor.exe", "\\\\server\\share"},
        {"\\quellmoor.exe", "\\"},
        {"quellmoor.exe", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        CAPTURE(c.file);
        CHECK(WindowsUserFolders::folderOf(c.file) == c.folder);
    }
}

TEST_CASE("the program's folder holds the program") {
    const std::string folder = WindowsUserFolders().executableFolder();
    REQUIRE_FALSE(folder.empty());
    CHECK(folder.back() != '\\');
    CHECK(isFolder(folder));
    // This test's own executable, so its name here must match the name it is built under.
    const std::string program = folder + "\\tst_windowsuserfolders.exe";
    CHECK(GetFileAttributesW(wideFromUtf8(program).c_str()) != INVALID_FILE_ATTRIBUTES);
}

TEST_CASE("the state folder is the user's local application data, the home the profile") {
    const WindowsUserFolders folders;
    const std::string state = folders.stateHome();
    const std::string home = folders.home();
    // Two empty strings would compare equal below, so the folder is first shown to be there.
    CHECK_FALSE(state.empty());
    CHECK(state == environment(L"LOCALAPPDATA"));
    CHECK(home == environment(L"USERPROFILE"));
    CHECK(isFolder(state));
    CHECK(isFolder(home));
    CHECK(state != home);
}

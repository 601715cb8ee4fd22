/*
 * Checks on a real Windows file system where the program's log folder ends up: beside the program
 * if that folder can be written, else under the user's local application data.
 * ScratchProgramFolder stands in for the program's own folder, while the state folder is the
 * user's real one. Scratch makes and removes a temporary folder, denyWriting locks it, and
 * removeAll clears up. Because real folders are touched, the later cases note whether a folder was
 * there before and remove just what they made.
 */
#include "log/AppFolder.h"
#include "log/SyncHistory.h"
#include "log/SyncLog.h"
#include "platform/TextEncoding.h"
#include "platform/windows/WideText.h"
#include "platform/windows/WindowsLogFileSystem.h"
#include "platform/windows/WindowsUserFolders.h"

#include "core/fakes/EnglishLocale.h"
#include "core/fakes/SteppedClock.h"

#include <doctest/doctest.h>

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <string>
#include <string_view>

using quellmoor::log::AppFolder;
using quellmoor::log::SyncHistory;
using quellmoor::log::SyncLog;
using quellmoor::platform::windows::utf8FromWide;
using quellmoor::platform::windows::wideFromUtf8;
using quellmoor::platform::windows::WindowsLogFileSystem;
using quellmoor::platform::windows::WindowsUserFolders;

namespace {
// The real folders, but for the program's, which is one the test makes as each case needs.
class ScratchProgramFolder : public WindowsUserFolders {
public:
    explicit ScratchProgramFolder(std::string folder) : folder_(std::move(folder)) {}
    // Overrides the program's folder alone; stateHome still answers with the real location, which
    // localStateFolder relies on.
    std::string executableFolder() const override { return folder_; }

private:
    std::string folder_;
};

class Utf8AsItIs : public quellmoor::platform::TextEncoding {
public:
    // Passes the text through and ignores the encoding asked for, so the result does not depend on
    // the system's code page.
    std::string encode(std::string_view utf8, const std::string&) const override {
        return std::string(utf8);
    }
};

// True for files and folders alike, since both have attributes.
bool exists(const std::string& path) {
    return GetFileAttributesW(wideFromUtf8(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Deletes a file, or a folder with all it holds; a path that does not exist is left at that.
// Failures are not reported.
void removeAll(const std::wstring& path) {
    // Windows refuses to delete a file marked read-only, so the mark is cleared first.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        WIN32_FIND_DATAW found{};
        const HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = found.cFileName;
                // Every folder lists itself and its parent; following them would recurse without
                // end or climb out of the folder.
                if (name != L"." && name != L"..")
                    removeAll(path + L"\\" + name);
            } while (FindNextFileW(search, &found));
            // The search handle is closed before the folder is removed, since an open one can keep
            // the folder from going away.
            FindClose(search);
        }
        RemoveDirectoryW(path.c_str());
    } else {
        DeleteFileW(path.c_str());
    }
}

// A folder of the user's own in the temporary folder, removed with all it holds afterwards.
struct Scratch {
    Scratch() {
        wchar_t temp[MAX_PATH + 1] = {};
        REQUIRE(GetTempPathW(MAX_PATH + 1, temp) > 0);
        // The process id and the tick count keep runs apart. The name is appended directly because
        // GetTempPathW ends its result with a backslash.
        const std::wstring name = L"quellmoor-program-" + std::to_wstring(GetCurrentProcessId()) +
                                  L"-" + std::to_wstring(GetTickCount64());
        folder = utf8FromWide(temp) + utf8FromWide(name);
        // CreateDirectoryW fails if the folder exists. The REQUIRE then leaves the constructor, so
        // the destructor does not run and a folder made by someone else is not removed.
        REQUIRE(CreateDirectoryW(wideFromUtf8(folder).c_str(), nullptr));
    }
    ~Scratch() { removeAll(wideFromUtf8(folder)); }
    // A copy would remove the same folder a second time, or while the other still uses it.
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    std::string folder;
};

std::wstring userSidText() {
    HANDLE token = nullptr;
    REQUIRE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    // Holds the TOKEN_USER structure and the SID it points to, which Windows places behind it. A
    // SID has at most 68 bytes, so 256 are enough.
    unsigned char user[256];
    DWORD size = sizeof user;
    REQUIRE(GetTokenInformation(token, TokenUser, user, size, &size));
    CloseHandle(token);
    wchar_t* text = nullptr;
    REQUIRE(ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user)->User.Sid, &text));
    // The text is copied before LocalFree gives back the system's buffer.
    std::wstring sid(text);
    LocalFree(text);
    return sid;
}

// The folder's access list replaced: the user, still its owner, may only read it.
void denyWriting(const std::string& folder) {
    // One entry allows the user to read and execute, inherited by files and folders inside. What a
    // list does not allow is denied, so writing needs no entry of its own. P shuts out entries
    // inherited from the temporary folder, which could grant writing again.
    const std::wstring rules = L"D:P(A;OICI;FRFX;;;" + userSidText() + L")";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    REQUIRE(ConvertStringSecurityDescriptorToSecurityDescriptorW(rules.c_str(), SDDL_REVISION_1,
                                                                 &descriptor, nullptr));
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL list = nullptr;
    // The list lies inside the descriptor, so the descriptor may be freed only after the list has
    // been applied.
    REQUIRE(GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted));
    std::wstring path = wideFromUtf8(folder);
    REQUIRE(SetNamedSecurityInfoW(path.data(), SE_FILE_OBJECT,
                                  DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                  nullptr, nullptr, list, nullptr) == ERROR_SUCCESS);
    LocalFree(descriptor);
}

// Whether the system keeps an access list set on a folder: Wine keeps none, and reports one
// made from the Unix permissions instead.
bool keepsAccessList(const std::string& folder) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    PACL list = nullptr;
    if (GetNamedSecurityInfoW(wideFromUtf8(folder).c_str(), SE_FILE_OBJECT,
                              DACL_SECURITY_INFORMATION, nullptr, nullptr, &list, nullptr,
                              &descriptor) != ERROR_SUCCESS)
        return false;
    // denyWriting sets exactly one entry, so any other number means that its list was not kept.
    const bool kept = list && list->AceCount == 1;
    LocalFree(descriptor);
    return kept;
}

// Wine's view of Linux's /proc, where not even root can make a file; on Windows no folder.
const std::string NoFileFolder = "Z:\\proc";

// Ends with a backslash, as AppFolder's result does, so the two can be compared as they are.
std::string localStateFolder() {
    return WindowsUserFolders().stateHome() + "\\Quellmoor\\";
}
} // namespace

TEST_CASE("a copy in a folder the user can write logs beside itself, else in LocalAppData") {
    const WindowsLogFileSystem files;
    SUBCASE("the user's own folder") {
        Scratch scratch;
        CHECK(AppFolder(files, ScratchProgramFolder(scratch.folder)) == scratch.folder + "\\");
    }
    SUBCASE("a folder whose access list denies writing") {
        Scratch scratch;
        denyWriting(scratch.folder);
        // Where the list is not kept the folder stays writable and the check below would prove
        // nothing, so the case ends with a message. The scratch folder is still removed on return.
        if (!keepsAccessList(scratch.folder)) {
            MESSAGE("no access list is kept here");
            return;
        }
        CHECK(AppFolder(files, ScratchProgramFolder(scratch.folder)) == localStateFolder());
    }
    // A folder the program cannot put its log into, though nothing forbids reading it.
    SUBCASE("a folder in which no file can be made") {
        const std::string folder = NoFileFolder;
        // The message is just a note: a missing folder must lead to the state folder as well, so
        // the check runs either way.
        if (GetFileAttributesW(wideFromUtf8(folder).c_str()) == INVALID_FILE_ATTRIBUTES)
            MESSAGE("no such folder here");
        CHECK(AppFolder(files, ScratchProgramFolder(folder)) == localStateFolder());
    }
}

TEST_CASE("a copy under Program Files logs in LocalAppData, though it may write there") {
    wchar_t programFiles[MAX_PATH + 1] = {};
    REQUIRE(GetEnvironmentVariableW(L"ProgramFiles", programFiles, MAX_PATH + 1) > 0);
    const std::string folder = utf8FromWide(programFiles) + "\\Quellmoor";
    // True just when this test made the folder. If a copy is already installed there, the call
    // fails and the folder is left alone at the end.
    const bool made = CreateDirectoryW(wideFromUtf8(folder).c_str(), nullptr);
    const WindowsLogFileSystem files;
    CHECK(AppFolder(files, ScratchProgramFolder(folder)) == localStateFolder());
    if (made)
        removeAll(wideFromUtf8(folder));
}

// The state folder is made with the first entry, the user's alone, and the history goes beside
// the log.
TEST_CASE("the log and the history go into LocalAppData's Quellmoor folder, made for them") {
    const std::string state = localStateFolder();
    // Asked before anything is logged, since the first entry makes the folder. A folder that was
    // there already holds the user's own logs and must not be removed below.
    const bool existed = exists(state);
    WindowsLogFileSystem files;
    quellmoor::fakes::SteppedClock clock;
    quellmoor::fakes::EnglishLocale locale;
    Utf8AsItIs encoding;
    SyncLog log(clock, locale, files, encoding);
    // No file can be made in this folder, so AppFolder falls back to the state folder.
    log.placeIn(AppFolder(files, ScratchProgramFolder(NoFileFolder)));
    CHECK(log.LogPath == state + "log.dat");
    CHECK(SyncHistory(log, files).path() == state + "history.jsonl");
    // A result of false goes with success here: the log file is expected to exist right
    // afterwards.
    CHECK_FALSE(log.AppendLogEntry("an entry"));
    CHECK(exists(state + "log.dat"));
    // The trailing backslash is cut off, because the folder itself is meant.
    CHECK(files.isOwnWritableFolder(state.substr(0, state.size() - 1)));
    if (!existed)
        removeAll(wideFromUtf8(state.substr(0, state.size() - 1)));
}

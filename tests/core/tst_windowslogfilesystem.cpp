/*
 * Exercises the file operations behind the log on real files: opening, locking, appending, cutting
 * back, reading and making folders. Each test that touches the disk works in a scratch folder of
 * its own, which is removed when the test ends, even by a failed REQUIRE. The class under test
 * hands out handles that must be closed through it, and reports failures as optional error texts,
 * so CHECK_FALSE on a result means success. Helpers that call Windows directly write and read the
 * files from outside that class, so that it does not vouch for itself.
 */
#include "platform/windows/WideText.h"
#include "platform/windows/WindowsLogFileSystem.h"

#include "base/Placeholders.h"
#include "platform/PlatformTexts.h"

#include <doctest/doctest.h>

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <string>
#include <vector>

using quellmoor::platform::LogFileSystem;
using quellmoor::platform::windows::utf8FromWide;
using quellmoor::platform::windows::wideFromUtf8;
using quellmoor::platform::windows::WindowsLogFileSystem;
using Kind = LogFileSystem::Kind;

namespace {
// A folder of its own in the temporary folder, removed with all it holds afterwards.
struct Scratch {
    Scratch() {
        wchar_t temp[MAX_PATH + 1] = {};
        REQUIRE(GetTempPathW(MAX_PATH + 1, temp) > 0);
        // The process id keeps parallel runs apart, and the tick count keeps apart the tests of
        // one run and folders left by an earlier process with the same id.
        const std::wstring name = L"quellmoor-log-" + std::to_wstring(GetCurrentProcessId()) +
                                  L"-" + std::to_wstring(GetTickCount64());
        folder = utf8FromWide(temp) + utf8FromWide(name);
        REQUIRE(CreateDirectoryW(wideFromUtf8(folder).c_str(), nullptr));
    }
    // Handles still open when a test fails may keep their files, and so the folder, from being
    // removed; that is not reported.
    ~Scratch() { removeAll(wideFromUtf8(folder)); }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    std::string path(const std::string& name) const { return folder + "\\" + name; }

    // Removes the contents before the folder, since RemoveDirectoryW takes only an empty one. A
    // path that does not exist is skipped without an error.
    static void removeAll(const std::wstring& path) {
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return;
        // A link to a folder also has the directory attribute. Walking into it would delete what
        // it points to, possibly outside the scratch folder, so a link is removed as an entry
        // itself.
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) &&
            !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            WIN32_FIND_DATAW found{};
            const HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &found);
            if (search != INVALID_HANDLE_VALUE) {
                do {
                    const std::wstring name = found.cFileName;
                    // These two entries stand for the folder itself and its parent: following them
                    // would recurse without end or climb out of the scratch folder.
                    if (name != L"." && name != L"..")
                        removeAll(path + L"\\" + name);
                } while (FindNextFileW(search, &found));
                FindClose(search);
            }
            RemoveDirectoryW(path.c_str());
        } else if (!DeleteFileW(path.c_str())) {
            // DeleteFileW fails on a link to a folder, which has to be removed as a directory.
            RemoveDirectoryW(path.c_str());
        }
    }

    std::string folder;
};

// Shares reading and writing, so the file may be open elsewhere with those rights. A read error
// ends the loop like the end of the file does, and shows up as contents that are too short.
std::string contentsOf(const std::string& path) {
    const HANDLE file =
        CreateFileW(wideFromUtf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    REQUIRE(file != INVALID_HANDLE_VALUE);
    std::string contents;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
        contents.append(buffer, got);
    CloseHandle(file);
    return contents;
}

// Replaces any earlier contents. With no sharing allowed, the open fails if the file is already
// open elsewhere, so this belongs before the handles under test are opened.
void writeFile(const std::string& path, const std::string& contents) {
    const HANDLE file = CreateFileW(wideFromUtf8(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    REQUIRE(file != INVALID_HANDLE_VALUE);
    DWORD written = 0;
    REQUIRE(WriteFile(file, contents.data(), DWORD(contents.size()), &written, nullptr));
    CloseHandle(file);
}

std::string readAll(LogFileSystem& files, LogFileSystem::Handle handle) {
    std::string contents;
    for (;;) {
        // Deliberately smaller than the contents, so that reading has to continue where it
        // stopped: "abcd" arrives as 3 bytes, then 1, then 0 for the end.
        char buffer[3];
        const auto read = files.read(handle, buffer, sizeof buffer);
        REQUIRE_FALSE(read.error);
        if (read.bytes == 0)
            return contents;
        contents.append(buffer, std::size_t(read.bytes));
    }
}
} // namespace

TEST_CASE("an entry is appended, locked, measured, cut back and read") {
    Scratch scratch;
    WindowsLogFileSystem files;
    const std::string path = scratch.path("log.dat");
    const auto opened = files.openForAppend(path);
    REQUIRE_FALSE(opened.error);
    CHECK(opened.kind == Kind::Regular);
    CHECK_FALSE(files.lockExclusive(opened.handle));
    CHECK(files.write(opened.handle, "abc", 0).bytes == 3);
    // The last argument is where in the text to begin: from 3 on, "xyzdef" leaves "def", and the
    // count returned is the 3 bytes written, not the 6 passed.
    CHECK(files.write(opened.handle, "xyzdef", 3).bytes == 3);
    CHECK(files.length(opened.handle).bytes == 6);
    // Cuts "abcdef" to its first 4 bytes, which is what both readings below must find.
    CHECK_FALSE(files.truncate(opened.handle, 4));
    CHECK(files.length(opened.handle).bytes == 4);
    CHECK_FALSE(files.close(opened.handle));
    CHECK(contentsOf(path) == "abcd");

    const auto reading = files.openForReading(path);
    REQUIRE_FALSE(reading.error);
    CHECK(reading.kind == Kind::Regular);
    CHECK(readAll(files, reading.handle) == "abcd");
    CHECK_FALSE(files.close(reading.handle));
}

TEST_CASE("each write goes to the end of the file, whatever another writer put there") {
    Scratch scratch;
    WindowsLogFileSystem files;
    const std::string path = scratch.path("log.dat");
    writeFile(path, "old\n");
    const auto first = files.openForAppend(path);
    const auto second = files.openForAppend(path);
    REQUIRE_FALSE(first.error);
    REQUIRE_FALSE(second.error);
    // The two handles take turns. If each wrote at a position of its own, the 22 would land on the
    // 1 and the 333 on part of the 22.
    CHECK(files.write(first.handle, "1", 0).bytes == 1);
    CHECK(files.write(second.handle, "22", 0).bytes == 2);
    CHECK(files.write(first.handle, "333", 0).bytes == 3);
    CHECK_FALSE(files.close(first.handle));
    CHECK_FALSE(files.close(second.handle));
    CHECK(contentsOf(path) == "old\n122333");
}

TEST_CASE("a lock held by another writer is waited for a few seconds, then given up") {
    Scratch scratch;
    WindowsLogFileSystem files;
    const std::string path = scratch.path("log.dat");
    const auto holder = files.openForAppend(path);
    const auto waiter = files.openForAppend(path);
    REQUIRE_FALSE(files.lockExclusive(holder.handle));
    // Windows ties a file lock to the handle that took it, so a second handle in the same process
    // is kept out just as another program would be. This call blocks until the wait is given up,
    // which makes the test take seconds.
    const auto refused = files.lockExclusive(waiter.handle);
    REQUIRE(refused);
    CHECK(*refused ==
          quellmoor::base::fillPlaceholders(quellmoor::platform::PlatformTexts::LogLockHeld, 5));
    // Closing the holder's handle lets its lock go.
    CHECK_FALSE(files.close(holder.handle));
    CHECK_FALSE(files.lockExclusive(waiter.handle));
    CHECK_FALSE(files.close(waiter.handle));
}

TEST_CASE("only a regular file is opened for reading; each other thing fails with its kind") {
    Scratch scratch;
    WindowsLogFileSystem files;
    REQUIRE_FALSE(files.makeFolders(scratch.path("folder")));
    struct Case {
        std::string path;
        Kind kind;
        bool appendOpens; // the append leaves the kind to its caller
    };
    // The last field says whether an append yields a handle. The device does open, with its kind
    // reported, so a caller that wants a regular file must look at the kind and not just at the
    // error.
    const Case cases[] = {
        {scratch.path("missing"), Kind::Missing, true},
        {scratch.path("folder"), Kind::Folder, false},
        {scratch.path("NUL"), Kind::Device, true},
    };
    for (const Case& c : cases) {
        CAPTURE(c.path);
        const auto reading = files.openForReading(c.path);
        CHECK(reading.handle == LogFileSystem::NoHandle);
        CHECK(reading.kind == c.kind);
        CHECK(reading.error);
        // Opening for append creates a missing file, which would spoil the check after the loop
        // that reading made nothing.
        if (c.kind == Kind::Missing)
            continue;
        const auto appending = files.openForAppend(c.path);
        CHECK(appending.kind == c.kind);
        CHECK((appending.handle != LogFileSystem::NoHandle) == c.appendOpens);
        if (appending.handle != LogFileSystem::NoHandle)
            CHECK_FALSE(files.close(appending.handle));
        else
            CHECK(appending.error);
    }
    // Reading made nothing.
    CHECK(GetFileAttributesW(wideFromUtf8(scratch.path("missing")).c_str()) ==
          INVALID_FILE_ATTRIBUTES);
}

TEST_CASE("a reparse point at the path is refused, never followed") {
    Scratch scratch;
    WindowsLogFileSystem files;
    const std::string target = scratch.path("target");
    const std::string link = scratch.path("link");
    writeFile(target, "kept");
    // Making a link can need a privilege that the user lacks. The result is ignored here and the
    // link looked for instead, which also covers a call that reports success without making one.
    CreateSymbolicLinkW(wideFromUtf8(link).c_str(), wideFromUtf8(target).c_str(), 0);
    if (GetFileAttributesW(wideFromUtf8(link).c_str()) == INVALID_FILE_ATTRIBUTES) {
        // Wine 8 answers that it made the link and makes nothing.
        MESSAGE("no symbolic link can be made here");
        // The test then passes without having checked anything; the message is the only trace of
        // that.
        return;
    }
    const auto appending = files.openForAppend(link);
    CHECK(appending.handle == LogFileSystem::NoHandle);
    CHECK(appending.kind == Kind::SymbolicLink);
    CHECK(appending.error);
    const auto reading = files.openForReading(link);
    CHECK(reading.handle == LogFileSystem::NoHandle);
    CHECK(reading.kind == Kind::SymbolicLink);
    // Shows that the append did not reach the target through the link.
    CHECK(contentsOf(target) == "kept");
}

TEST_CASE("folders are made with those above them, and are the user's own") {
    Scratch scratch;
    WindowsLogFileSystem files;
    // Mixes both kinds of slash and ends in one, as a path put together from settings might, and
    // needs three levels made at once.
    const std::string nested = scratch.folder + "/state/quellmoor\\deeper/";
    CHECK_FALSE(files.makeFolders(nested));
    CHECK(files.isOwnWritableFolder(scratch.path("state/quellmoor/deeper")));
    // Again: an existing folder is no error.
    CHECK_FALSE(files.makeFolders(nested));
    writeFile(scratch.path("file"), "x");
    // An existing file is not taken for the folder, neither as the last part of the path nor, in
    // the next line, as a parent.
    CHECK(files.makeFolders(scratch.path("file")));
    CHECK(files.makeFolders(scratch.path("file/below")));

    CHECK(files.isOwnWritableFolder(scratch.folder));
    CHECK_FALSE(files.isOwnWritableFolder(scratch.path("file")));
    CHECK_FALSE(files.isOwnWritableFolder(scratch.path("missing")));
}

TEST_CASE("a folder made is open to this user alone") {
    Scratch scratch;
    WindowsLogFileSystem files;
    const std::string folder = scratch.path("own");
    REQUIRE_FALSE(files.makeFolders(folder));
    // Windows points this into the descriptor's own memory, so it is valid until the descriptor is
    // freed and must not be freed separately.
    PACL rules = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    REQUIRE(GetNamedSecurityInfoW(wideFromUtf8(folder).c_str(), SE_FILE_OBJECT,
                                  DACL_SECURITY_INFORMATION, nullptr, nullptr, &rules, nullptr,
                                  &descriptor) == ERROR_SUCCESS);
    // A null list would mean that everyone has full access, the opposite of what is tested, and
    // there would be no entries to walk.
    REQUIRE(rules);
    HANDLE token = nullptr;
    REQUIRE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    unsigned char user[256];
    DWORD size = sizeof user;
    REQUIRE(GetTokenInformation(token, TokenUser, user, size, &size));
    CloseHandle(token);
    // Points into the buffer above, which therefore has to outlive the comparisons.
    const PSID userSid = reinterpret_cast<TOKEN_USER*>(user)->User.Sid;
    // Besides the user, only the system itself, as Wine adds it to every list it reports.
    PSID systemSid = nullptr;
    REQUIRE(ConvertStringSidToSidW(L"S-1-5-18", &systemSid));
    bool userAllowed = false;
    for (DWORD i = 0; i < rules->AceCount; ++i) {
        void* rule = nullptr;
        REQUIRE(GetAce(rules, i, &rule));
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(rule);
        // Entries of other types, such as those that deny access, open the folder to nobody and
        // are passed over.
        if (allowed->Header.AceType != ACCESS_ALLOWED_ACE_TYPE)
            continue;
        // The SID is stored inside the entry itself, beginning at this field, so its address
        // serves as the SID. The cast is needed because EqualSid takes a pointer to non-const.
        const PSID sid = const_cast<DWORD*>(&allowed->SidStart);
        userAllowed = userAllowed || EqualSid(sid, userSid);
        CHECK((EqualSid(sid, userSid) || EqualSid(sid, systemSid)));
    }
    // Without this, an empty list would pass: the loop would find no stranger, yet the user would
    // be shut out too.
    CHECK(userAllowed);
    LocalFree(systemSid);
    LocalFree(descriptor);
}

TEST_CASE("paths are UTF-8, for Windows in UTF-16") {
    Scratch scratch;
    WindowsLogFileSystem files;
    // The two letters beyond ASCII take two and three bytes in UTF-8 but one unit each in UTF-16,
    // so bytes passed on unconverted would make a differently named folder.
    const std::string folder = scratch.path("Z\xc3\xbcrich \xe2\x82\xac");
    REQUIRE_FALSE(files.makeFolders(folder));
    const auto opened = files.openForAppend(folder + "\\log.dat");
    REQUIRE_FALSE(opened.error);
    CHECK(files.write(opened.handle, "entry", 0).bytes == 5);
    CHECK_FALSE(files.close(opened.handle));
    // Spelled with code points rather than converted from the UTF-8 name, so that a fault in the
    // conversion cannot hide on both sides of the check.
    const std::wstring wide = wideFromUtf8(scratch.folder) + L"\\Z\u00fcrich \u20ac\\log.dat";
    CHECK(GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES);
}

TEST_CASE("a handle that is not open is an error, never a crash") {
    // Nothing has been opened here, so 42 cannot be a handle of this object. Each operation has to
    // look the number up before using it and answer with an error.
    WindowsLogFileSystem files;
    char buffer[4];
    CHECK(files.read(42, buffer, sizeof buffer).error);
    CHECK(files.write(42, "x", 0).error);
    CHECK(files.length(42).error);
    CHECK(files.truncate(42, 0));
    CHECK(files.lockExclusive(42));
    CHECK(files.close(42));
}

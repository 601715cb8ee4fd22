#include "WindowsLogFileSystem.h"

#include "SystemErrorText.h"
#include "WideText.h"

#include "base/Placeholders.h"
#include "base/Translate.h"
#include "platform/PlatformTexts.h"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace quellmoor::platform::windows {

namespace {
using Kind = LogFileSystem::Kind;

std::string lastError() {
    return systemErrorText(GetLastError());
}

// What stands at a path, the reparse point itself rather than what it names.
Kind kindAt(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return Kind::Missing;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return Kind::SymbolicLink;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return Kind::Folder;
    return Kind::Regular;
}

Kind kindOf(HANDLE file, DWORD attributes) {
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return Kind::SymbolicLink;
    switch (GetFileType(file)) {
    case FILE_TYPE_DISK:
        return attributes & FILE_ATTRIBUTE_DIRECTORY ? Kind::Folder : Kind::Regular;
    case FILE_TYPE_PIPE:
        return Kind::NamedPipe;
    case FILE_TYPE_CHAR:
        return Kind::Device;
    default:
        return Kind::Other;
    }
}

// A token's information of one class, in a buffer as long as Windows needs.
std::vector<unsigned char> tokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS which) {
    DWORD size = 0;
    GetTokenInformation(token, which, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    if (size == 0 || !GetTokenInformation(token, which, buffer.data(), size, &size))
        return {};
    return buffer;
}

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using OwnedHandle = std::unique_ptr<void, HandleCloser>;

OwnedHandle processToken(DWORD access) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), access, &token))
        return nullptr;
    return OwnedHandle(token);
}

// This user's SID as text, for an access list in SDDL.
std::wstring userSidText() {
    const OwnedHandle token = processToken(TOKEN_QUERY);
    if (!token)
        return {};
    const std::vector<unsigned char> user = tokenInformation(token.get(), TokenUser);
    if (user.empty())
        return {};
    wchar_t* text = nullptr;
    if (!ConvertSidToStringSidW(reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid, &text))
        return {};
    std::wstring sid(text);
    LocalFree(text);
    return sid;
}

// Whether the user may add a file to the folder, by the folder's own access list.
bool mayAddFile(HANDLE token, PSECURITY_DESCRIPTOR descriptor) {
    HANDLE impersonation = nullptr;
    if (!DuplicateToken(token, SecurityImpersonation, &impersonation))
        return false;
    const OwnedHandle owned(impersonation);
    GENERIC_MAPPING mapping{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                            FILE_ALL_ACCESS};
    DWORD wanted = FILE_ADD_FILE | FILE_TRAVERSE;
    MapGenericMask(&wanted, &mapping);
    PRIVILEGE_SET privileges{};
    DWORD privilegesSize = sizeof privileges;
    DWORD granted = 0;
    BOOL allowed = FALSE;
    return AccessCheck(descriptor, impersonation, wanted, &mapping, &privileges, &privilegesSize,
                       &granted, &allowed) &&
           allowed;
}

// The user's own: the owner is the user, or the owner the user's token gives what it makes
// (the Administrators group, for an administrator's elevated token).
bool ownedByUser(HANDLE token, PSID owner) {
    const std::vector<unsigned char> user = tokenInformation(token, TokenUser);
    const std::vector<unsigned char> defaultOwner = tokenInformation(token, TokenOwner);
    return (!user.empty() &&
            EqualSid(owner, reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid)) ||
           (!defaultOwner.empty() &&
            EqualSid(owner, reinterpret_cast<const TOKEN_OWNER*>(defaultOwner.data())->Owner));
}

// Whether a file can be made in the folder now: a read-only medium, a share or an access list
// the check above cannot see may still refuse it. The file is gone again when closed.
bool canMakeFileIn(const std::wstring& folder) {
    const std::wstring probe = folder + L"\\.quellmoor-" + std::to_wstring(GetCurrentProcessId()) +
                               L"-" + std::to_wstring(GetTickCount64()) + L".tmp";
    const HANDLE file = CreateFileW(
        probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
        FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

bool isFolderSeparator(char c) {
    return c == '/' || c == '\\';
}

// Where the folders a path names begin: past "C:", "\\server\share" or "\\?\C:", which are
// no folders to make.
std::size_t firstFolderAt(const std::string& path) {
    if (path.size() >= 2 && isFolderSeparator(path[0]) && isFolderSeparator(path[1])) {
        std::size_t at = 2;
        for (int parts = 0; parts < 2 && at < path.size(); ++parts) {
            while (at < path.size() && !isFolderSeparator(path[at]))
                ++at;
            ++at;
        }
        return std::min(at, path.size());
    }
    if (path.size() >= 2 && path[1] == ':')
        return 2;
    return 0;
}
} // namespace

WindowsLogFileSystem::~WindowsLogFileSystem() {
    for (const auto& [handle, file] : handles_)
        CloseHandle(file);
}

bool WindowsLogFileSystem::isOwnWritableFolder(const std::string& folder) const {
    const std::wstring path = wideFromUtf8(folder);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    const OwnedHandle token = processToken(TOKEN_QUERY | TOKEN_DUPLICATE);
    if (!token)
        return false;
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const SECURITY_INFORMATION wanted =
        OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, wanted, &owner, nullptr, nullptr,
                              nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    const bool own =
        owner && ownedByUser(token.get(), owner) && mayAddFile(token.get(), descriptor);
    LocalFree(descriptor);
    return own && canMakeFileIn(path);
}

MaybeError WindowsLogFileSystem::makeFolders(const std::string& folder) {
    // Protected from what the folder above would pass down: full control for this user alone,
    // passed on to what is made inside.
    const std::wstring sid = userSidText();
    if (sid.empty())
        return lastError();
    const std::wstring rules = L"D:P(A;OICI;FA;;;" + sid + L")";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(rules.c_str(), SDDL_REVISION_1,
                                                              &descriptor, nullptr))
        return lastError();
    SECURITY_ATTRIBUTES security{sizeof security, descriptor, FALSE};
    MaybeError error;
    for (std::size_t end = firstFolderAt(folder) + 1; end <= folder.size() && !error; ++end) {
        if (end < folder.size() && !isFolderSeparator(folder[end]))
            continue;
        if (isFolderSeparator(folder[end - 1]))
            continue;
        const std::wstring prefix = wideFromUtf8(folder.substr(0, end));
        if (!CreateDirectoryW(prefix.c_str(), &security) && GetLastError() != ERROR_ALREADY_EXISTS)
            error = lastError();
    }
    LocalFree(descriptor);
    if (error)
        return error;
    const std::wstring path = wideFromUtf8(folder);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return lastError();
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return systemErrorText(ERROR_DIRECTORY);
    return std::nullopt;
}

// For an entry: writes go to the end of the file (WriteFile told so each time), and the
// handle may also lock and cut the file, which appending alone would not allow.
LogFileSystem::Opened WindowsLogFileSystem::open(const std::string& utf8Path, bool forAppend) {
    const std::wstring path = wideFromUtf8(utf8Path);
    const DWORD access = forAppend ? FILE_READ_DATA | FILE_WRITE_DATA | FILE_APPEND_DATA |
                                         FILE_READ_ATTRIBUTES | SYNCHRONIZE
                                   : GENERIC_READ;
    const DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const HANDLE file =
        CreateFileW(path.c_str(), access, sharing, nullptr, forAppend ? OPEN_ALWAYS : OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const std::string error = lastError();
        return {NoHandle, kindAt(path), error};
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(file, &information))
        information.dwFileAttributes = 0;
    const Kind kind = kindOf(file, information.dwFileAttributes);
    // A reparse point is refused here, whatever it names; anything else not a regular file
    // only when it is to be read, as the caller of an append looks at the kind itself.
    if (kind == Kind::SymbolicLink || (!forAppend && kind != Kind::Regular)) {
        CloseHandle(file);
        return {NoHandle, kind,
                systemErrorText(kind == Kind::SymbolicLink ? ERROR_CANT_ACCESS_FILE
                                                           : ERROR_INVALID_PARAMETER)};
    }
    const std::lock_guard<std::mutex> guard(mutex_);
    const Handle handle = nextHandle_++;
    handles_[handle] = file;
    return {handle, kind, std::nullopt};
}

void* WindowsLogFileSystem::native(Handle handle) const {
    const std::lock_guard<std::mutex> guard(mutex_);
    const auto found = handles_.find(handle);
    // Not INVALID_HANDLE_VALUE: that is also the process's own handle, on which some calls
    // succeed.
    return found == handles_.end() ? nullptr : found->second;
}

LogFileSystem::Opened WindowsLogFileSystem::openForAppend(const std::string& path) {
    return open(path, true);
}

LogFileSystem::Opened WindowsLogFileSystem::openForReading(const std::string& path) {
    return open(path, false);
}

LogFileSystem::Read WindowsLogFileSystem::read(Handle handle, char* into, std::int64_t size) {
    const DWORD wanted = DWORD(std::clamp<std::int64_t>(size, 0, MAXDWORD));
    DWORD got = 0;
    if (ReadFile(native(handle), into, wanted, &got, nullptr))
        return {std::int64_t(got), std::nullopt};
    if (GetLastError() == ERROR_HANDLE_EOF || GetLastError() == ERROR_BROKEN_PIPE)
        return {0, std::nullopt};
    return {0, lastError()};
}

LogFileSystem::Written WindowsLogFileSystem::write(Handle handle, std::string_view bytes,
                                                   std::int64_t from) {
    const std::string_view rest = bytes.substr(std::size_t(from));
    // Both offsets all ones: at the end of the file, as it is at the moment of the write.
    OVERLAPPED atTheEnd{};
    atTheEnd.Offset = MAXDWORD;
    atTheEnd.OffsetHigh = MAXDWORD;
    const DWORD wanted = DWORD(std::min<std::size_t>(rest.size(), MAXDWORD));
    DWORD written = 0;
    if (!WriteFile(native(handle), rest.data(), wanted, &written, &atTheEnd))
        return {0, lastError()};
    return {std::int64_t(written), std::nullopt};
}

MaybeError WindowsLogFileSystem::lockExclusive(Handle handle) {
    const HANDLE file = native(handle);
    for (int waitedMs = 0;; waitedMs += LockRetryMs) {
        OVERLAPPED fromTheStart{};
        if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                       MAXDWORD, &fromTheStart))
            return std::nullopt;
        if (GetLastError() != ERROR_LOCK_VIOLATION && GetLastError() != ERROR_IO_PENDING)
            return lastError();
        if (waitedMs >= LockWaitMs)
            return base::fillPlaceholders(base::tr(PlatformTexts::LogLockHeld), LockWaitMs / 1000);
        std::this_thread::sleep_for(std::chrono::milliseconds(LockRetryMs));
    }
}

LogFileSystem::Length WindowsLogFileSystem::length(Handle handle) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(native(handle), &size))
        return {0, lastError()};
    return {std::int64_t(size.QuadPart), std::nullopt};
}

MaybeError WindowsLogFileSystem::truncate(Handle handle, std::int64_t length) {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = length;
    if (!SetFileInformationByHandle(native(handle), FileEndOfFileInfo, &end, sizeof end))
        return lastError();
    return std::nullopt;
}

// The number is given up whatever CloseHandle says, so it is never retried.
MaybeError WindowsLogFileSystem::close(Handle handle) {
    HANDLE file = nullptr;
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        const auto found = handles_.find(handle);
        if (found != handles_.end()) {
            file = found->second;
            handles_.erase(found);
        }
    }
    if (!file)
        return systemErrorText(ERROR_INVALID_HANDLE);
    if (!CloseHandle(file))
        return lastError();
    return std::nullopt;
}

} // namespace quellmoor::platform::windows

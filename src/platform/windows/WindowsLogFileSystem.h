#pragma once

#include "platform/LogFileSystem.h"

#include <map>
#include <mutex>

namespace quellmoor::platform::windows {

// The log's file operations on CreateFileW, ReadFile, WriteFile, LockFileEx and their kin.
// Paths are UTF-8 here and UTF-16 for Windows. A reparse point (a symbolic link, a junction)
// at the path is opened as itself and refused, never followed. Each entry goes to the end of
// the file whatever another writer did meanwhile, and the lock covers the whole file: Windows'
// locks bind every reader and writer, so it is held only while an entry goes in.
//
// A Handle is this object's number for a Windows handle, valid until closed.
class WindowsLogFileSystem : public LogFileSystem {
public:
    // How long a writer waits for another's lock before it gives the entry up, and how often it
    // looks meanwhile, as on every system.
    static constexpr int LockWaitMs = 5000;
    static constexpr int LockRetryMs = 10;

    WindowsLogFileSystem() = default;
    ~WindowsLogFileSystem() override;
    WindowsLogFileSystem(const WindowsLogFileSystem&) = delete;
    WindowsLogFileSystem& operator=(const WindowsLogFileSystem&) = delete;

    PathStyle pathStyle() const override { return PathStyle::Windows; }
    // A folder whose owner is this user, in which this user may add files, by its access list
    // and by a file really made there and gone again; a link to a folder counts as the folder
    // it names, as it does for the program started from it.
    bool isOwnWritableFolder(const std::string& folder) const override;
    // Each folder made is this user's alone: its access list grants only this user.
    MaybeError makeFolders(const std::string& folder) override;
    Opened openForAppend(const std::string& path) override;
    Opened openForReading(const std::string& path) override;
    Read read(Handle handle, char* into, std::int64_t size) override;
    Written write(Handle handle, std::string_view bytes, std::int64_t from) override;
    MaybeError lockExclusive(Handle handle) override;
    Length length(Handle handle) override;
    MaybeError truncate(Handle handle, std::int64_t length) override;
    MaybeError close(Handle handle) override;

private:
    Opened open(const std::string& path, bool forAppend);
    void* native(Handle handle) const;

    mutable std::mutex mutex_;
    std::map<Handle, void*> handles_;
    Handle nextHandle_ = 1;
};

} // namespace quellmoor::platform::windows

#pragma once

#include "platform/LogFileSystem.h"

namespace quellmoor::platform {

// The log's file operations on open(2), read(2), write(2), flock(2), fstat(2), ftruncate(2) and
// close(2).
class PosixLogFileSystem : public LogFileSystem {
public:
    // How long a writer waits for another's lock before it gives the entry up, and how often it
    // looks meanwhile. An entry holds the lock for a few system calls; only a stuck program
    // holds it longer, and the window must not wait for that without end.
    static constexpr int LockWaitMs = 5000;
    static constexpr int LockRetryMs = 10;

    bool isOwnWritableFolder(const std::string& folder) const override;
    MaybeError makeFolders(const std::string& folder) override;
    Opened openForAppend(const std::string& path) override;
    Opened openForReading(const std::string& path) override;
    Read read(Handle handle, char* into, std::int64_t size) override;
    Written write(Handle handle, std::string_view bytes, std::int64_t from) override;
    MaybeError lockExclusive(Handle handle) override;
    Length length(Handle handle) override;
    MaybeError truncate(Handle handle, std::int64_t length) override;
    MaybeError close(Handle handle) override;
};

} // namespace quellmoor::platform

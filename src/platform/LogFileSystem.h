#pragma once

#include "MaybeError.h"
#include "PathStyle.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace quellmoor::platform {

// The file operations the sync log is built from, each one system call, so that the log's
// own rules (only a regular file is written, an entry goes in whole or not at all) can be
// tried against every way the system can fail. Errors are the system's own reason, in words.
// Paths are the bytes the system is handed, UTF-8 as every text of the program.
class LogFileSystem {
public:
    using Handle = int;
    static constexpr Handle NoHandle = -1;

    // What stands at a path.
    enum class Kind { Missing, Regular, Folder, SymbolicLink, NamedPipe, Device, Socket, Other };

    struct Opened {
        Handle handle = NoHandle;
        // What the handle is open on; when the open failed, what stands at the path itself.
        Kind kind = Kind::Missing;
        MaybeError error;
    };
    struct Written {
        std::int64_t bytes = 0;
        MaybeError error; // nothing could be written
    };
    struct Length {
        std::int64_t bytes = 0;
        MaybeError error;
    };
    struct Read {
        std::int64_t bytes = 0; // none: the end of the file
        MaybeError error;
    };

    virtual ~LogFileSystem() = default;

    // How the paths handed to these calls are written.
    virtual PathStyle pathStyle() const { return PathStyle::Posix; }
    // A folder that this user owns and may create files in.
    virtual bool isOwnWritableFolder(const std::string& folder) const = 0;
    // Creates the folder and any missing folder above it, each for this user alone; an
    // existing folder is no error.
    virtual MaybeError makeFolders(const std::string& folder) = 0;
    // Opens the file for appending, creating it when missing. A symbolic link at the path is
    // never followed, and the call never waits: a named pipe without a reader fails at once.
    virtual Opened openForAppend(const std::string& path) = 0;
    // Opens the file for reading by the same rules: a symbolic link is never followed, the
    // call never waits, and only a regular file is opened; anything else fails, with its kind.
    virtual Opened openForReading(const std::string& path) = 0;
    // One read of at most size bytes into `into`.
    virtual Read read(Handle handle, char* into, std::int64_t size) = 0;
    // One write of bytes[from..] at the end of the file; fewer bytes than asked is no error.
    virtual Written write(Handle handle, std::string_view bytes, std::int64_t from) = 0;
    // Takes the file's exclusive lock, which every writer of the log holds from before it
    // measures the file until its entry is in or cut away again. Held until the handle is
    // closed. Waits a few seconds at most while another writer holds it.
    virtual MaybeError lockExclusive(Handle handle) = 0;
    virtual Length length(Handle handle) = 0;
    virtual MaybeError truncate(Handle handle, std::int64_t length) = 0;
    virtual MaybeError close(Handle handle) = 0;
};

} // namespace quellmoor::platform

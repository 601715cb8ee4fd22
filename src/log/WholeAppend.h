#pragma once

#include "platform/LogFileSystem.h"
#include "platform/MaybeError.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace quellmoor::log {

// Why a file of this kind is neither written nor read: it is not a regular file.
std::string notRegularReason(platform::LogFileSystem::Kind kind);
// The folder a file's path names it in, by the path's text alone: "." for a bare name; a
// root keeps its separator ("/", "C:\").
std::string folderOf(const std::string& path,
                     platform::PathStyle style = platform::PathStyle::Posix);

// Appends one piece to a file that only ever grows (the log, the history): the folder is made
// when missing, only a regular file is written, never through a symbolic link, and the piece
// goes in whole or not at all, under the file's lock, so that another process's pieces are
// never split or cut.
class WholeAppend {
public:
    // cannotWrite is the error's frame: %1 the file's path, %2 the reason.
    WholeAppend(platform::LogFileSystem& files, std::string_view cannotWrite);

    platform::MaybeError append(const std::string& path, std::string_view bytes) const;

private:
    platform::LogFileSystem::Opened openFile(const std::string& path) const;
    platform::MaybeError appendLocked(platform::LogFileSystem::Handle file,
                                      std::string_view bytes) const;
    platform::MaybeError writeWhole(platform::LogFileSystem::Handle file, std::string_view bytes,
                                    std::int64_t pieceStart) const;

    platform::LogFileSystem& files_;
    std::string cannotWrite_;
};

} // namespace quellmoor::log

#pragma once

#include "platform/LogFileSystem.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quellmoor::fakes {

// The log's file operations on files held in memory, with the system's failures to order: an
// open that fails or lands on something that is no regular file, a disk that fills up
// part-way through a write, a cut or close that fails, another process appending while the
// log is being written. Paths are texts alone: "/" and "." are folders from the start.
class MemoryLogFiles : public platform::LogFileSystem {
public:
    bool isOwnWritableFolder(const std::string& folder) const override {
        return ownFolders.count(folder) > 0;
    }
    platform::MaybeError makeFolders(const std::string& folder) override {
        ++folderMakes;
        if (folderError)
            return folderError;
        for (std::size_t slash = folder.find('/', 1); slash != std::string::npos;
             slash = folder.find('/', slash + 1))
            folders.insert(folder.substr(0, slash));
        folders.insert(folder);
        return std::nullopt;
    }
    Opened openForAppend(const std::string& path) override {
        ++opens;
        if (failedOpen)
            return *failedOpen;
        if (!folders.count(folderOf(path)))
            return {NoHandle, Kind::Missing, "No such file or directory"};
        if (folders.count(path))
            return {NoHandle, Kind::Folder, "Is a directory"};
        files[path];
        return {openOn(path), openedKind.value_or(Kind::Regular), std::nullopt};
    }
    // openedKind, when set to anything but a regular file, makes it fail as that kind.
    Opened openForReading(const std::string& path) override {
        ++opens;
        if (failedOpen)
            return *failedOpen;
        if (openedKind && *openedKind != Kind::Regular)
            return {NoHandle, *openedKind, "Invalid argument"};
        if (folders.count(path))
            return {NoHandle, Kind::Folder, "Invalid argument"};
        if (!files.count(path))
            return {NoHandle, Kind::Missing, "No such file or directory"};
        return {openOn(path), Kind::Regular, std::nullopt};
    }
    Read read(Handle handle, char* into, std::int64_t size) override {
        Open& open = open_.at(handle);
        const std::string& content = files.at(open.path);
        std::int64_t wanted = readStep >= 0 ? std::min(size, readStep) : size;
        wanted = std::min(wanted, std::int64_t(content.size()) - open.readAt);
        std::copy_n(content.data() + open.readAt, wanted, into);
        open.readAt += wanted;
        return {wanted, std::nullopt};
    }
    Written write(Handle handle, std::string_view bytes, std::int64_t from) override {
        std::int64_t wanted = std::int64_t(bytes.size()) - from;
        if (writeStep >= 0)
            wanted = std::min(wanted, writeStep);
        if (room >= 0)
            wanted = std::min(wanted, room);
        if (wanted == 0)
            return {0, diskFullReason};
        const std::string& path = open_.at(handle).path;
        files[path].append(bytes.substr(std::size_t(from), std::size_t(wanted)));
        if (room >= 0)
            room -= wanted;
        if (++writes_ == otherWriterAfterWrite) {
            waitingPath_ = path;
            if (lockHolder_ == NoHandle)
                otherWriterAppends();
        }
        return {wanted, std::nullopt};
    }
    // Held by the handle until it is closed.
    platform::MaybeError lockExclusive(Handle handle) override {
        ++locks;
        if (lockError)
            return lockError;
        lockHolder_ = handle;
        return std::nullopt;
    }
    Length length(Handle handle) override {
        if (lengthError)
            return {0, lengthError};
        return {std::int64_t(files.at(open_.at(handle).path).size()), std::nullopt};
    }
    platform::MaybeError truncate(Handle handle, std::int64_t length) override {
        truncations.push_back(length);
        if (truncateError)
            return truncateError;
        files.at(open_.at(handle).path).resize(std::size_t(length));
        return std::nullopt;
    }
    platform::MaybeError close(Handle handle) override {
        open_.erase(handle);
        if (handle == lockHolder_) {
            lockHolder_ = NoHandle;
            if (!waitingPath_.empty())
                otherWriterAppends();
        }
        return closeError;
    }

    std::map<std::string, std::string> files; // path: content
    std::set<std::string> folders{"/", "."};
    std::set<std::string> ownFolders;
    platform::MaybeError folderError;
    // When set, every open fails this way.
    std::optional<Opened> failedOpen;
    // When set, opens succeed on a handle of this kind.
    std::optional<Kind> openedKind;
    // Each write takes at most this many bytes; -1 is no limit.
    std::int64_t writeStep = -1;
    // Each read gives at most this many bytes; -1 is no limit.
    std::int64_t readStep = -1;
    // Room left on the disk: once it is used up, writes fail with diskFullReason.
    std::int64_t room = -1;
    std::string diskFullReason = "No space left on device";
    platform::MaybeError lengthError;
    platform::MaybeError truncateError;
    platform::MaybeError closeError;
    platform::MaybeError lockError;
    // Another process's whole entry, arriving just after this fake's write numbered
    // otherWriterAfterWrite (from 1): at once, or, while a handle holds the lock, as soon as
    // that handle lets it go, as a writer that waits for the lock would.
    std::string otherWriterEntry;
    int otherWriterAfterWrite = 0;

    int opens = 0;
    int locks = 0;
    int folderMakes = 0;
    std::vector<std::int64_t> truncations;
    int openHandles() const { return int(open_.size()); }

    // The content at the path; empty when there is no file.
    std::string content(const std::string& path) const {
        const auto file = files.find(path);
        return file == files.end() ? std::string() : file->second;
    }

private:
    struct Open {
        std::string path;
        std::int64_t readAt = 0;
    };

    static std::string folderOf(const std::string& path) {
        const std::size_t slash = path.rfind('/');
        if (slash == std::string::npos)
            return ".";
        return slash == 0 ? std::string("/") : path.substr(0, slash);
    }
    Handle openOn(const std::string& path) {
        const Handle handle = next_++;
        open_[handle] = Open{path};
        return handle;
    }
    void otherWriterAppends() {
        files[waitingPath_] += otherWriterEntry;
        waitingPath_.clear();
    }

    std::map<Handle, Open> open_;
    Handle next_ = 3;
    int writes_ = 0;
    Handle lockHolder_ = NoHandle;
    std::string waitingPath_;
};

} // namespace quellmoor::fakes

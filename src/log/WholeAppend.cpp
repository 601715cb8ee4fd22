#include "WholeAppend.h"

#include "LogTexts.h"

#include "base/Placeholders.h"

namespace quellmoor::log {

namespace {
std::string_view kindName(platform::LogFileSystem::Kind kind) {
    using Kind = platform::LogFileSystem::Kind;
    switch (kind) {
    case Kind::SymbolicLink:
        return LogTexts::SymbolicLink;
    case Kind::Folder:
        return LogTexts::Folder;
    case Kind::NamedPipe:
        return LogTexts::NamedPipe;
    case Kind::Device:
        return LogTexts::Device;
    case Kind::Socket:
        return LogTexts::Socket;
    case Kind::Missing:
    case Kind::Regular:
    case Kind::Other:
        break;
    }
    return {};
}
} // namespace

std::string folderOf(const std::string& path, platform::PathStyle style) {
    const std::size_t slash =
        path.find_last_of(style == platform::PathStyle::Windows ? "/\\" : "/");
    if (slash == std::string::npos)
        return ".";
    // "C:\log.dat": the drive's root, which is no folder without its separator.
    const bool windowsRoot = style == platform::PathStyle::Windows && slash == 2 && path[1] == ':';
    return slash == 0 || windowsRoot ? path.substr(0, slash + 1) : path.substr(0, slash);
}

std::string notRegularReason(platform::LogFileSystem::Kind kind) {
    const std::string_view name = kindName(kind);
    if (name.empty())
        return std::string(LogTexts::NotRegularAtAll);
    return base::fillPlaceholders(LogTexts::NotRegularFile, name);
}

WholeAppend::WholeAppend(platform::LogFileSystem& files, std::string_view cannotWrite)
    : files_(files), cannotWrite_(cannotWrite) {}

platform::LogFileSystem::Opened WholeAppend::openFile(const std::string& path) const {
    platform::LogFileSystem::Opened opened = files_.openForAppend(path);
    if (opened.error && opened.kind == platform::LogFileSystem::Kind::Missing) {
        // The folder may be missing too (the state folder on a first run, or one removed
        // since): it is made, as the file is, and its own failure is the one to tell.
        const std::string folder = folderOf(path, files_.pathStyle());
        if (platform::MaybeError error = files_.makeFolders(folder))
            return {platform::LogFileSystem::NoHandle, opened.kind,
                    base::fillPlaceholders(LogTexts::FolderNotCreated, folder, *error)};
        opened = files_.openForAppend(path);
    }
    return opened;
}

platform::MaybeError WholeAppend::append(const std::string& path, std::string_view bytes) const {
    const auto failure = [&](const std::string& reason) {
        return platform::MaybeError(base::fillPlaceholders(cannotWrite_, path, reason));
    };
    const platform::LogFileSystem::Opened opened = openFile(path);
    if (opened.error) {
        const bool somethingElseThere = opened.kind != platform::LogFileSystem::Kind::Missing &&
                                        opened.kind != platform::LogFileSystem::Kind::Regular;
        return failure(somethingElseThere ? notRegularReason(opened.kind) : *opened.error);
    }
    if (opened.kind != platform::LogFileSystem::Kind::Regular) {
        files_.close(opened.handle);
        return failure(notRegularReason(opened.kind));
    }
    platform::MaybeError error = appendLocked(opened.handle, bytes);
    // The close lets the lock go, so it comes after the piece is whole or cut away.
    const platform::MaybeError closeError = files_.close(opened.handle);
    if (error)
        return failure(*error);
    if (closeError)
        return failure(*closeError);
    return std::nullopt;
}

// Other processes (a second copy, a command-line sync) append to the same file. Under the
// lock none of them writes between this piece's parts, and the file's length measured before
// the first part is where this piece begins, whatever came before it. Errors here are bare
// reasons; append() frames them.
platform::MaybeError WholeAppend::appendLocked(platform::LogFileSystem::Handle file,
                                               std::string_view bytes) const {
    if (platform::MaybeError locked = files_.lockExclusive(file))
        return locked;
    const platform::LogFileSystem::Length before = files_.length(file);
    if (before.error)
        return before.error;
    return writeWhole(file, bytes, before.bytes);
}

platform::MaybeError WholeAppend::writeWhole(platform::LogFileSystem::Handle file,
                                             std::string_view bytes,
                                             std::int64_t pieceStart) const {
    std::int64_t written = 0;
    while (written < std::int64_t(bytes.size())) {
        const platform::LogFileSystem::Written step = files_.write(file, bytes, written);
        if (!step.error && step.bytes > 0) {
            written += step.bytes;
            continue;
        }
        const std::string reason = step.error.value_or(std::string(LogTexts::NothingWritten));
        if (written == 0)
            return reason;
        // Part of the piece is in: cut the file back to where the piece began, so that the
        // next one does not start inside a fragment.
        if (platform::MaybeError cut = files_.truncate(file, pieceStart))
            return base::fillPlaceholders(LogTexts::NotRemoved, reason, *cut);
        return reason;
    }
    return std::nullopt;
}

} // namespace quellmoor::log

#include "AppFolder.h"

#include <array>
#include <string_view>
#include <vector>

namespace quellmoor::log {

namespace {
// Where installed programs live: even root, who owns and may write these, must not log there.
constexpr std::array<std::string_view, 2> InstalledPrefixes{"/usr", "/opt"};

bool isAbsolutePath(const std::string& path) {
    return !path.empty() && path.front() == '/';
}

// The path with "." and ".." worked out and no empty or trailing parts, by its text alone:
// the folders are not looked at, so no link is followed.
std::string cleanPath(const std::string& path) {
    std::vector<std::string_view> parts;
    const std::string_view text(path);
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find('/', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view part = text.substr(start, end - start);
        if (part == "..") {
            // Above the root is the root; a relative path keeps the ".." it starts with.
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (!isAbsolutePath(path))
                parts.push_back(part);
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string clean = isAbsolutePath(path) ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i)
        clean.append(i == 0 ? "" : "/").append(parts[i]);
    return clean;
}

bool isInstalledPath(const std::string& folder) {
    const std::string path = cleanPath(folder);
    for (const std::string_view prefix : InstalledPrefixes) {
        if (path == prefix ||
            (path.size() > prefix.size() && path.starts_with(prefix) && path[prefix.size()] == '/'))
            return true;
    }
    return false;
}
} // namespace

std::string withOneTrailingSlash(const std::string& folder) {
    if (!folder.empty() && folder.back() == '/')
        return folder;
    return folder + '/';
}

std::string appFolderFor(const AppFolderInputs& inputs) {
    const std::string& exeFolder = inputs.executableFolder;
    if (!exeFolder.empty() && !isInstalledPath(exeFolder) && inputs.isOwnWritableFolder(exeFolder))
        return withOneTrailingSlash(exeFolder);
    // The state home must be absolute to count; otherwise the XDG default applies, and it
    // needs an absolute home: without one the default would be /.local/state.
    std::string stateHome = inputs.stateHome;
    if (!isAbsolutePath(stateHome)) {
        if (!isAbsolutePath(inputs.home))
            return {};
        stateHome = withOneTrailingSlash(inputs.home) + ".local/state";
    }
    return withOneTrailingSlash(stateHome) + "quellmoor/";
}

std::string AppFolder(const platform::LogFileSystem& files, const platform::UserFolders& folders) {
    return appFolderFor({
        folders.executableFolder(),
        [&files](const std::string& path) { return files.isOwnWritableFolder(path); },
        folders.stateHome(),
        folders.home(),
    });
}

} // namespace quellmoor::log

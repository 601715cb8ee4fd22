#include "AppFolder.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace quellmoor::log {

namespace {
using platform::PathStyle;

// The per-user state folder's own name in each system's habit.
constexpr std::string_view PosixStateName = "quellmoor";
constexpr std::string_view WindowsStateName = "Quellmoor";

bool isSeparator(char c, PathStyle style) {
    return c == '/' || (style == PathStyle::Windows && c == '\\');
}

char separatorOf(PathStyle style) {
    return style == PathStyle::Windows ? '\\' : '/';
}

bool isDriveLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// How long the root a path starts with is: "/"; for Windows "C:\", "\\server\share\" or a bare
// "\" (the current drive's root). 0 for a relative path.
std::size_t rootLength(std::string_view path, PathStyle style) {
    if (style == PathStyle::Posix)
        return !path.empty() && path.front() == '/' ? 1 : 0;
    if (path.size() >= 3 && isDriveLetter(path[0]) && path[1] == ':' && isSeparator(path[2], style))
        return 3;
    if (path.size() >= 2 && isSeparator(path[0], style) && isSeparator(path[1], style)) {
        std::size_t at = 2;
        for (int names = 0; names < 2 && at < path.size(); ++names) {
            while (at < path.size() && !isSeparator(path[at], style))
                ++at;
            if (at < path.size())
                ++at;
        }
        return at;
    }
    return !path.empty() && isSeparator(path.front(), style) ? 1 : 0;
}

// Absolute: for Windows only from a drive or a share, as a bare "\" depends on the current
// drive.
bool isAbsolutePath(const std::string& path, PathStyle style) {
    const std::size_t root = rootLength(path, style);
    return root > 1 || (root == 1 && style == PathStyle::Posix);
}

// The path with "." and ".." worked out and no empty or trailing parts, by its text alone:
// the folders are not looked at, so no link is followed. For Windows in one case and with
// backslashes only, for comparing.
std::string cleanPath(const std::string& path, PathStyle style) {
    const std::size_t rootEnd = rootLength(path, style);
    const bool absolute = rootEnd > 0;
    std::vector<std::string_view> parts;
    const std::string_view text = std::string_view(path).substr(rootEnd);
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = start;
        while (end < text.size() && !isSeparator(text[end], style))
            ++end;
        const std::string_view part = text.substr(start, end - start);
        if (part == "..") {
            // Above the root is the root; a relative path keeps the ".." it starts with.
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (!absolute)
                parts.push_back(part);
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    const char separator = separatorOf(style);
    std::string clean = path.substr(0, rootEnd);
    for (std::size_t i = 0; i < parts.size(); ++i)
        clean.append(i == 0 ? "" : std::string(1, separator)).append(parts[i]);
    if (style == PathStyle::Windows) {
        std::replace(clean.begin(), clean.end(), '/', '\\');
        std::transform(clean.begin(), clean.end(), clean.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    }
    return clean;
}

bool isInstalledPath(const std::string& folder, const AppFolderInputs& inputs) {
    const char separator = separatorOf(inputs.style);
    const std::string path = cleanPath(folder, inputs.style);
    for (const std::string& installed : inputs.installedFolders) {
        if (installed.empty())
            continue;
        const std::string prefix = cleanPath(installed, inputs.style);
        if (path == prefix || (path.size() > prefix.size() && path.starts_with(prefix) &&
                               (prefix.back() == separator || path[prefix.size()] == separator)))
            return true;
    }
    return false;
}

// The per-user state folder: Posix's state home must be absolute to count, otherwise the XDG
// default applies, and it needs an absolute home: without one the default would be
// /.local/state. Windows' is the local application data alone.
std::string stateFolderFor(const AppFolderInputs& inputs) {
    if (inputs.style == PathStyle::Windows) {
        if (!isAbsolutePath(inputs.stateHome, inputs.style))
            return {};
        return withTrailingSeparator(inputs.stateHome, inputs.style) +
               std::string(WindowsStateName) + '\\';
    }
    std::string stateHome = inputs.stateHome;
    if (!isAbsolutePath(stateHome, inputs.style)) {
        if (!isAbsolutePath(inputs.home, inputs.style))
            return {};
        stateHome = withOneTrailingSlash(inputs.home) + ".local/state";
    }
    return withOneTrailingSlash(stateHome) + std::string(PosixStateName) + '/';
}
} // namespace

std::string withOneTrailingSlash(const std::string& folder) {
    if (!folder.empty() && folder.back() == '/')
        return folder;
    return folder + '/';
}

std::string withTrailingSeparator(const std::string& folder, PathStyle style) {
    if (!folder.empty() && isSeparator(folder.back(), style))
        return folder;
    return folder + separatorOf(style);
}

std::string appFolderFor(const AppFolderInputs& inputs) {
    const std::string& exeFolder = inputs.executableFolder;
    if (!exeFolder.empty() && !isInstalledPath(exeFolder, inputs) &&
        inputs.isOwnWritableFolder(exeFolder))
        return withTrailingSeparator(exeFolder, inputs.style);
    return stateFolderFor(inputs);
}

std::string AppFolder(const platform::LogFileSystem& files, const platform::UserFolders& folders) {
    return appFolderFor({
        folders.executableFolder(),
        [&files](const std::string& path) { return files.isOwnWritableFolder(path); },
        folders.stateHome(),
        folders.home(),
        folders.installedFolders(),
        files.pathStyle(),
    });
}

} // namespace quellmoor::log

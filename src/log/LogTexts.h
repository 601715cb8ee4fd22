#pragma once

#include <QLatin1StringView>

// Every text the sync log itself reports. %1 is the log file's path.
namespace LogTexts {
inline constexpr QLatin1StringView CannotWrite{"Cannot write to the log file %1: %2"};
inline constexpr QLatin1StringView FolderNotCreated{"the folder %1 cannot be created: %2"};
inline constexpr QLatin1StringView NotRegularFile{"it is %1, not a regular file"};
inline constexpr QLatin1StringView SymbolicLink{"a symbolic link"};
inline constexpr QLatin1StringView Folder{"a folder"};
inline constexpr QLatin1StringView NamedPipe{"a named pipe"};
inline constexpr QLatin1StringView Device{"a device"};
inline constexpr QLatin1StringView Socket{"a socket"};
inline constexpr QLatin1StringView NotRegularAtAll{"it is not a regular file"};
inline constexpr QLatin1StringView NothingWritten{"the system took no more of the entry"};
inline constexpr QLatin1StringView NotRemoved{"%1; the incomplete entry could not be removed: %2"};
inline constexpr QLatin1StringView NoLocation{
    "The log file has no location, because start-up did not finish; no entry was written"};
} // namespace LogTexts

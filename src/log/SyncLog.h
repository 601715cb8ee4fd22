#pragma once

#include "base/DateTime.h"
#include "platform/Clock.h"
#include "platform/LocaleInfo.h"
#include "platform/LogFileSystem.h"
#include "platform/MaybeError.h"
#include "platform/TextEncoding.h"

#include <string>
#include <string_view>

namespace quellmoor::log {

// The sync log: three lines an entry, only ever appended to, each line ending in CR LF.
class SyncLog {
public:
    static constexpr std::string_view FileName{"log.dat"};

    SyncLog(const platform::Clock& clock, const platform::LocaleInfo& locale,
            platform::LogFileSystem& files, const platform::TextEncoding& encoding);

    bool LogEnabled = true;
    std::string LogPath; // UTF-8

    // Points LogPath at the log file in `folder` (AppFolder's). With no folder there is no
    // file: every entry is refused with the reason, and nothing is written anywhere.
    void placeIn(const std::string& folder);

    // Does nothing while logging is off. The file is opened, written and closed in one go.
    // Only a regular file is written to, never through a symbolic link, and an entry goes
    // in whole or not at all, under the file's lock, so that another process's entries are
    // never split or cut. An error names the file and the system's reason.
    platform::MaybeError AppendLogEntry(const std::string& message) const;

    // The three lines of one entry, in the character set of the user's locale; a character
    // that set cannot hold is written as '?'.
    std::string entryBytes(const base::DateTime& local, const std::string& message) const;

private:
    platform::MaybeError appendBytes(std::string_view bytes) const;

    const platform::Clock& clock_;
    const platform::LocaleInfo& locale_;
    platform::LogFileSystem& files_;
    const platform::TextEncoding& encoding_;
    bool noFolder_ = false;
};

} // namespace quellmoor::log

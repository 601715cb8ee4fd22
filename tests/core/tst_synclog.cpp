/*
 * Appends entries to the log over a faked clock, locale, file system and text encoding, so that a
 * full disk, a failed lock or a second writer is set up by assigning a field. LogRig joins these
 * around one log that already holds an entry and whose clock stands a second later. A case changes
 * the rig, appends, then compares the returned error and the file's bytes. Many also count open
 * handles, since a failed append must close what it opened.
 */
#include "core/fakes/FakeLocale.h"
#include "core/fakes/Latin1TextEncoding.h"
#include "core/fakes/MemoryLogFiles.h"
#include "core/fakes/SteppedClock.h"
#include "log/SyncLog.h"

#include "base/Placeholders.h"

#include <doctest/doctest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

using namespace quellmoor::platform;
using namespace quellmoor::log;
using namespace quellmoor::fakes;
namespace base = quellmoor::base;

namespace {
using Kind = LogFileSystem::Kind;
using namespace std::chrono;

base::DateTime localAt(int hour, int minute, int second) {
    return *base::DateTime::fromCivil(year_month_day{year(2024), month(3), day(7)},
                                      hours(hour) + minutes(minute) + seconds(second));
}

// Spells out the expected bytes independently of the log: stamp line, message line and 64 dashes,
// each ended by CRLF. With a 29-character stamp and the 24-character message below, that is 35 +
// 26 + 66 = 127 bytes.
std::string entry(const std::string& stamp, const std::string& message) {
    return "::" + stamp + "::\r\n" + message + "\r\n" + std::string(64, '-') + "\r\n";
}

const std::string Folder = "/home/q/.local/state/quellmoor";
const std::string Earlier = entry("Thursday March 07 10:15:30 AM", "    Connection Timed Out");
const std::string NextEntry = entry("Thursday March 07 10:15:31 AM", "    Connection Timed Out");

// One log in its folder over the faked file operations, with an entry there already.
struct LogRig {
    LogRig() {
        files.folders.insert(Folder);
        log.LogPath = Folder + "/log.dat";
        files.files[log.LogPath] = Earlier;
    }
    std::string content() const { return files.content(log.LogPath); }
    MaybeError append() const { return log.AppendLogEntry("    Connection Timed Out"); }
    MaybeError failure(const std::string& reason) const {
        return base::fillPlaceholders("Cannot write to the log file %1: %2", log.LogPath, reason);
    }

    // These four stand before log because members are built in declaration order and log takes
    // them in its constructor. Cases change them afterwards and expect the next entry to follow,
    // so log must work on these very objects, not on copies.
    SteppedClock clock{localAt(10, 15, 31)};
    FakeLocale locale;
    MemoryLogFiles files;
    Latin1TextEncoding encoding;
    SyncLog log{clock, locale, files, encoding};
};
} // namespace

TEST_CASE("the first entry makes the file, of exactly three lines an entry") {
    LogRig rig;
    rig.files.files.clear();
    // Set back by one second, so that the entry written has to equal Earlier exactly.
    rig.clock = SteppedClock(localAt(10, 15, 30));
    CHECK_FALSE(rig.log.AppendLogEntry("    Connection Timed Out"));
    CHECK(rig.content() == Earlier);

    rig.clock.advanceMs(1000);
    CHECK_FALSE(rig.log.AppendLogEntry("    Connection Aborted by User"));
    CHECK(rig.content() ==
          Earlier + entry("Thursday March 07 10:15:31 AM", "    Connection Aborted by User"));
}

TEST_CASE("logging off touches nothing") {
    LogRig rig;
    rig.files.files.clear();
    rig.log.LogEnabled = false;
    CHECK_FALSE(rig.append());
    CHECK(rig.files.files.empty());
    CHECK(rig.files.opens == 0);
}

TEST_CASE("a folder where the file should be is reported with a reason") {
    LogRig rig;
    rig.files.files.clear();
    rig.files.folders.insert(rig.log.LogPath);
    const MaybeError error = rig.append();
    REQUIRE(error);
    CHECK(*error == *rig.failure("it is a folder, not a regular file"));
}

// A disk that fills up inside an entry leaves the file as it was before the entry, and the
// error says so in the system's words, naming the file.
TEST_CASE("an entry goes in whole or not at all") {
    // room is how many bytes the disk still takes and step the most that one write takes, with -1
    // for no limit. cut marks the rows where a fragment gets in and has to be truncated away.
    struct Case {
        const char* name;
        std::int64_t room, step;
        bool whole, cut;
    };
    // This is 127 bytes. With room 50 the disk takes the 35-byte stamp line and 15 bytes of the
    // message, in one write or as 20, 20 and 10. With room 126 only the last line feed is missing,
    // and that still counts as a fragment.
    const std::int64_t entrySize = std::int64_t(NextEntry.size());
    const std::vector<Case> cases{
        {"room for it", -1, -1, true, false},
        {"taken in small pieces", -1, 7, true, false},
        {"exactly enough room", entrySize, -1, true, false},
        {"full after a fragment", 50, -1, false, true},
        {"full after pieces", 50, 20, false, true},
        {"one byte short", entrySize - 1, -1, false, true},
        {"full before the first byte", 0, -1, false, false},
    };
    for (const Case& c : cases) {
        INFO(c.name);
        LogRig rig;
        rig.files.room = c.room;
        rig.files.writeStep = c.step;
        const MaybeError error = rig.append();
        if (c.whole) {
            CHECK(error == std::nullopt);
            CHECK(rig.content() == Earlier + NextEntry);
        } else {
            CHECK(error == rig.failure("No space left on device"));
            CHECK(rig.content() == Earlier);
        }
        // One truncation, back to the length before the entry, and only if some bytes got in. With
        // room 0 the file has not grown, so there is nothing to cut.
        CHECK(rig.files.truncations ==
              (c.cut ? std::vector<std::int64_t>{std::int64_t(Earlier.size())}
                     : std::vector<std::int64_t>{}));
        CHECK(rig.files.openHandles() == 0);
    }
}

// Another process appends to the log just after this one's first write. Its entry goes in
// after this one's, or after this one's fragment is gone, never inside or under them.
TEST_CASE("another writer waits for the whole entry") {
    struct Case {
        const char* name;
        std::int64_t room, step;
        bool whole;
    };
    const std::vector<Case> cases{
        {"arrives between the pieces of an entry", -1, 20, true},
        {"arrives between a fragment and its removal", 50, -1, false},
    };
    const std::string other =
        entry("Thursday March 07 10:15:31 AM", "    Connection Aborted by User");
    for (const Case& c : cases) {
        INFO(c.name);
        LogRig rig;
        rig.files.room = c.room;
        rig.files.writeStep = c.step;
        rig.files.otherWriterEntry = other;
        rig.files.otherWriterAfterWrite = 1;
        const MaybeError error = rig.append();
        CHECK(error.has_value() == !c.whole);
        // The other entry comes last in both rows: behind the whole entry, or directly behind
        // Earlier once the fragment is gone. Had it gone in before the cut, truncating to the old
        // length would have removed it too.
        CHECK(rig.content() == Earlier + (c.whole ? NextEntry : std::string()) + other);
        CHECK(rig.files.openHandles() == 0);
    }
}

TEST_CASE("a fragment that cannot be cut away is reported") {
    LogRig rig;
    rig.files.room = 10;
    rig.files.truncateError = "Input/output error";
    // Both failures are told, the write's first: the truncation's alone would not say why the
    // entry stopped.
    CHECK(rig.append() == rig.failure("No space left on device; the incomplete entry could not "
                                      "be removed: Input/output error"));
    CHECK(rig.files.openHandles() == 0);
}

// Without the lock, or without the length the entry would start at, no cut could be made
// safely: the entry is not begun, and the reason is told.
TEST_CASE("nothing is written without the lock or the length") {
    for (const bool lockFails : {true, false}) {
        CAPTURE(lockFails);
        LogRig rig;
        (lockFails ? rig.files.lockError : rig.files.lengthError) = "Input/output error";
        CHECK(rig.append() == rig.failure("Input/output error"));
        CHECK(rig.content() == Earlier);
        // One attempt in both rows: a refused lock is not tried again, and a failed length does
        // not mean the lock was skipped.
        CHECK(rig.files.locks == 1);
        CHECK(rig.files.openHandles() == 0);
    }
}

// What the open found decides: the system's reason, or what stands there instead of a file.
TEST_CASE("only a regular file is written") {
    // openFails chooses between an open that gives no handle and one that succeeds on something of
    // the given kind. The kind outranks the error: a link refused with "Permission denied" is
    // reported as a link. Only for Regular and Missing do the system's words come through.
    struct Case {
        const char* name;
        bool openFails;
        Kind kind;
        std::string openError, reason;
    };
    const std::vector<Case> cases{
        {"named pipe with a reader", false, Kind::NamedPipe, "",
         "it is a named pipe, not a regular file"},
        {"device", false, Kind::Device, "", "it is a device, not a regular file"},
        {"named pipe, no reader", true, Kind::NamedPipe, "Permission denied",
         "it is a named pipe, not a regular file"},
        {"symbolic link", true, Kind::SymbolicLink, "Permission denied",
         "it is a symbolic link, not a regular file"},
        {"folder", true, Kind::Folder, "Permission denied", "it is a folder, not a regular file"},
        {"anything else", false, Kind::Other, "", "it is not a regular file"},
        {"socket", true, Kind::Socket, "Permission denied", "it is a socket, not a regular file"},
        {"regular file, no right", true, Kind::Regular, "Permission denied", "Permission denied"},
        {"read-only file system", true, Kind::Missing, "Read-only file system",
         "Read-only file system"},
    };
    for (const Case& c : cases) {
        INFO(c.name);
        LogRig rig;
        if (c.openFails)
            rig.files.failedOpen =
                LogFileSystem::Opened{LogFileSystem::NoHandle, c.kind, c.openError};
        else
            rig.files.openedKind = c.kind;
        CHECK(rig.append() == rig.failure(c.reason));
        CHECK(rig.content() == Earlier);
        // This matters for the rows whose open succeeded: the handle to a pipe or device is closed
        // although nothing was written to it.
        CHECK(rig.files.openHandles() == 0);
    }
}

// The state folder on a first run, or one removed since: made with the entry, or its own
// failure told instead of the file's "No such file or directory".
TEST_CASE("a missing folder is made") {
    for (const std::string folderError : {"", "Permission denied"}) {
        CAPTURE(folderError);
        LogRig rig;
        // Two levels below the rig's folder, neither of them registered, yet folderMakes must be
        // 1: a single request covers both.
        const std::string folder = Folder + "/state/quellmoor";
        rig.log.LogPath = folder + "/log.dat";
        if (!folderError.empty())
            rig.files.folderError = folderError;
        const MaybeError error = rig.append();
        CHECK(rig.files.folderMakes == 1);
        if (folderError.empty()) {
            CHECK(error == std::nullopt);
            CHECK(rig.content() == NextEntry);
        } else {
            // The folder's failure is filled in first and then serves as the reason in the file's
            // message, so the text names both paths.
            CHECK(error == rig.failure(base::fillPlaceholders("the folder %1 cannot be created: %2",
                                                              folder, folderError)));
            CHECK(rig.content().empty());
        }
    }
}

TEST_CASE("a failed close is reported") {
    LogRig rig;
    // A file system may report a failed write only at close, so writes that all succeeded do not
    // yet prove the entry was kept.
    rig.files.closeError = "Disk quota exceeded";
    CHECK(rig.append() == rig.failure("Disk quota exceeded"));
}

// Start-up that stopped early leaves no path: the error says why, not "No file name".
TEST_CASE("no path says so") {
    LogRig rig;
    rig.log.LogPath.clear();
    const MaybeError error = rig.append();
    REQUIRE(error);
    CHECK(error->find("no location") != std::string::npos);
    CHECK(rig.files.opens == 0);
}

TEST_CASE("an entry is in the locale's character set") {
    LogRig rig;
    rig.locale.charset = "ISO-8859-1";
    // The accented e shrinks from two UTF-8 bytes to the single byte E9. The euro sign does not
    // exist in ISO-8859-1 and becomes a question mark instead of stopping the entry.
    CHECK_FALSE(rig.log.AppendLogEntry("    Sync Failed: refus\xc3\xa9 (\xe2\x82\xac)"));
    CHECK(rig.content() ==
          Earlier + entry("Thursday March 07 10:15:31 AM", "    Sync Failed: refus\xe9 (?)"));
}

// A log with no folder writes nothing and says why.
TEST_CASE("a log without a folder says why") {
    LogRig rig;
    SyncLog& log = rig.log;
    // Being placed in no folder is told apart from a cleared path: this message names the two
    // variables, while the cleared path's speaks of no location.
    log.placeIn(std::string());
    CHECK(log.LogPath == "");
    CHECK(log.AppendLogEntry("Sync Complete") ==
          MaybeError("No entry was written: the log has no folder, as HOME and XDG_STATE_HOME "
                     "are unset"));
    CHECK(rig.files.opens == 0);
    log.placeIn("/var/q/");
    CHECK(log.LogPath == "/var/q/log.dat");
}

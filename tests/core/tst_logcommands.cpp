/*
 * Drives the two log menu commands, the one that switches logging and the one that opens the log
 * file, and looks at what they leave behind. A Rig joins a real SyncLog and LogCommands to fakes
 * that record message boxes, launched paths and changes of the check mark. The log's path points
 * into a temporary folder on the real disk, which prepareLogPath fills with a file, a link, a
 * folder or nothing before the click. Each case builds a new Rig, so no record or file carries
 * over to the next.
 */
#include "core/fakes/FakeLocale.h"
#include "core/fakes/Latin1TextEncoding.h"
#include "core/fakes/MemoryLogFiles.h"
#include "core/fakes/RecordingMessageBox.h"
#include "core/fakes/SteppedClock.h"
#include "log/LogCommands.h"

#include <doctest/doctest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using namespace quellmoor::platform;
using namespace quellmoor::log;
using namespace quellmoor::ui;
using namespace quellmoor::fakes;
namespace fs = std::filesystem;

namespace {
class FakeLauncher : public TextEditorLauncher {
public:
    // The path is noted even when a failure is set, so a test can tell an editor that failed to
    // start from one that was never asked for.
    MaybeError openInTextEditor(const std::string& path) override {
        opened.push_back(path);
        return failure;
    }
    std::vector<std::string> opened;
    MaybeError failure;
};

// Records what LogEnabled held when the mark was changed, to see the order of the two.
class RecordingCheckMark : public MemoryCheckMark {
public:
    explicit RecordingCheckMark(const SyncLog& log) : log_(log) {}
    // The log is read before the mark changes. If the command set the mark first, the old value of
    // LogEnabled would be recorded and the comparison would fail.
    void setChecked(bool checked) override {
        logEnabledWhenSet.push_back(log_.LogEnabled);
        MemoryCheckMark::setChecked(checked);
    }
    std::vector<bool> logEnabledWhenSet;

private:
    // A reference, so each call sees the log's present state; the log has to outlive the mark.
    const SyncLog& log_;
};

// A folder of its own for each test, on the real file system: the check for the file is the
// system's, links and all. Removed again afterwards.
struct TemporaryFolder {
    TemporaryFolder() {
        // A random number in the name keeps test runs at the same time out of each other's
        // folders.
        std::random_device random;
        path = fs::temp_directory_path() / ("quellmoor-logcommands-" + std::to_string(random()));
        fs::create_directories(path);
    }
    ~TemporaryFolder() {
        // With an error code remove_all reports a file system failure without throwing; an
        // exception leaving a destructor would end the whole test program.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    std::string file(const std::string& name) const { return (path / name).string(); }
    fs::path path;
};

void writeFile(const std::string& path, const std::string& bytes) {
    // Binary mode keeps "\r\n" as it is on systems that translate line ends. The unnamed stream
    // closes at the end of the statement, so the file is complete on return.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// The order of the members matters: they are built from top to bottom, and log, mark and commands
// are each given members declared above them. The folder comes first and so is removed last.
struct Rig {
    Rig() {
        log.LogPath = folder.file("log.dat");
        // Naming the base class passes by the recording override, so this setup leaves
        // logEnabledWhenSet empty.
        mark.MemoryCheckMark::setChecked(true);
    }
    TemporaryFolder folder;
    SteppedClock clock;
    FakeLocale locale;
    MemoryLogFiles files;
    Latin1TextEncoding encoding;
    SyncLog log{clock, locale, files, encoding};
    RecordingCheckMark mark{log};
    RecordingMessageBox messageBox;
    FakeLauncher launcher;
    LogCommands commands{log, mark, messageBox, launcher};
};

void checkOneError(const Rig& rig, const std::string& text) {
    // REQUIRE ends the test here if there is no box, before shown[0] would read past the end.
    REQUIRE(rig.messageBox.shown.size() == 1);
    CHECK(rig.messageBox.shown[0].text == text);
    CHECK(rig.messageBox.shown[0].title == "Error");
    CHECK(rig.messageBox.shown[0].icon == MessageBox::Icon::Critical);
}

// What stands at the log's path before Open Log is clicked; false where the system cannot
// make it.
bool prepareLogPath(Rig& rig, const std::string& setup) {
    // A reference, so the branches that assign or clear path change the log's own setting.
    std::string& path = rig.log.LogPath;
    std::error_code failed;
    if (setup == "file" || setup == "unreadable file") {
        writeFile(path, "::entry::\r\n");
        if (setup == "unreadable file")
            fs::permissions(path, fs::perms::none, failed);
    } else if (setup == "empty file") {
        writeFile(path, {});
    } else if (setup == "file in folder with spaces") {
        const std::string spaced = rig.folder.file("Program Files/Quell moor");
        fs::create_directories(spaced, failed);
        path = spaced + "/log.dat";
        writeFile(path, "x");
    } else if (setup == "link to file") {
        const std::string target = rig.folder.file("elsewhere.dat");
        writeFile(target, "x");
        fs::create_symlink(target, path, failed);
    } else if (setup == "folder") {
        fs::create_directory(path, failed);
    } else if (setup == "dangling link") {
        // The target gone.dat is never created, so the link itself exists but following it leads
        // to no file.
        fs::create_symlink(rig.folder.file("gone.dat"), path, failed);
    } else if (setup == "empty path") {
        path.clear();
    } else {
        // A misspelt setup fails the test instead of passing for "none".
        REQUIRE(setup == "none");
    }
    // Stays clear in the branches that make no call with an error code, so those count as
    // prepared.
    return !failed;
}
} // namespace

TEST_CASE("Logging switches the log and the mark") {
    struct Case {
        const char* name;
        bool markBefore, enabledBefore, afterFirst;
    };
    const std::vector<Case> cases{
        {"on as at start", true, true, false},
        {"off", false, false, true},
        // The mark is what the user saw and clicked, so it decides.
        {"mark set, logging off", true, false, false},
        {"no mark, logging on", false, true, true},
    };
    for (const Case& c : cases) {
        INFO(c.name);
        Rig rig;
        rig.mark.MemoryCheckMark::setChecked(c.markBefore);
        rig.log.LogEnabled = c.enabledBefore;

        // The new state is the opposite of the mark, not of LogEnabled. With the mark set and
        // logging off, both end up false; turning LogEnabled round would have given true.
        rig.commands.mnuLog_Click();
        CHECK(rig.mark.isChecked() == c.afterFirst);
        CHECK(rig.log.LogEnabled == c.afterFirst);

        // Both agree after the first click, so the second turns them round together, whatever the
        // case began with.
        rig.commands.mnuLog_Click();
        CHECK(rig.mark.isChecked() == !c.afterFirst);
        CHECK(rig.log.LogEnabled == !c.afterFirst);

        // LogEnabled changes first, then the mark follows it.
        CHECK(rig.mark.logEnabledWhenSet == std::vector<bool>{c.afterFirst, !c.afterFirst});
        CHECK(rig.messageBox.shown.empty());
        CHECK(rig.launcher.opened.empty());
        // Switching must not touch the disk: no file appears at the path, and the fake log files
        // are not opened either.
        CHECK_FALSE(fs::exists(rig.log.LogPath));
        CHECK(rig.files.opens == 0);
    }
}

TEST_CASE("Open Log opens a file, and only a file") {
    struct Case {
        const char* name;
        std::string setup;
        bool logEnabled, opens;
    };
    const std::vector<Case> cases{
        {"file, logging on", "file", true, true},
        {"file, logging off", "file", false, true},
        {"empty file", "empty file", true, true},
        {"file nobody may read", "unreadable file", true, true},
        {"folder with spaces", "file in folder with spaces", true, true},
        {"link to a file", "link to file", true, true},
        {"no file", "none", true, false},
        {"no file, logging off", "none", false, false},
        {"folder named log.dat", "folder", true, false},
        {"dangling link", "dangling link", true, false},
        {"no log path", "empty path", true, false},
    };
    for (const Case& c : cases) {
        INFO(c.name);
        Rig rig;
        if (!prepareLogPath(rig, c.setup)) {
            // Links need a right that a Windows user may not have.
            MESSAGE("the system could not make it: skipped");
            continue;
        }
        rig.log.LogEnabled = c.logEnabled;

        rig.commands.mnuOpenLog_Click();

        if (c.opens) {
            // Compared with the path as prepareLogPath left it, so a link is handed over under its
            // own name and not as its target.
            CHECK(rig.launcher.opened == std::vector<std::string>{rig.log.LogPath});
            CHECK(rig.messageBox.shown.empty());
        } else {
            CHECK(rig.launcher.opened.empty());
            checkOneError(rig, "This file does not exist");
        }
        // Opening the log must neither need logging to be on nor change it.
        CHECK(rig.log.LogEnabled == c.logEnabled);
    }
}

TEST_CASE("Open Log leaves the file as it is") {
    Rig rig;
    const std::string content = "::Thursday March 05 10:00:00 AM::\r\n    Connection Timed Out\r\n";
    writeFile(rig.log.LogPath, content);
    // The Rig starts with the mark set, so one click turns logging off.
    rig.commands.mnuLog_Click();
    CHECK_FALSE(rig.log.LogEnabled);

    rig.commands.mnuOpenLog_Click();

    CHECK(rig.launcher.opened == std::vector<std::string>{rig.log.LogPath});
    // The "\r\n" line ends are part of the comparison, so a rewrite with other line ends would
    // show too.
    CHECK(readFile(rig.log.LogPath) == content);
}

TEST_CASE("an editor that fails to start is reported") {
    Rig rig;
    writeFile(rig.log.LogPath, "x");
    rig.launcher.failure = "no application is set to open plain text files";

    rig.commands.mnuOpenLog_Click();

    // The launcher was reached, so the check for the file had passed and the error comes from the
    // start of the editor.
    CHECK(rig.launcher.opened == std::vector<std::string>{rig.log.LogPath});
    // The launcher's own reason follows the fixed words, in a single box.
    checkOneError(rig, "No text editor could be started: "
                       "no application is set to open plain text files");
}

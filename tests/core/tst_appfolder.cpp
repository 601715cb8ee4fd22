#include "log/AppFolder.h"

#include <doctest/doctest.h>

#include <string>

using quellmoor::log::appFolderFor;

namespace {
struct Row {
    const char* name;
    const char* exeFolder;
    bool own;
    const char* stateHome;
    const char* home;
    const char* expected;
};

std::string folderFor(const Row& row) {
    const bool own = row.own;
    return appFolderFor(
        {row.exeFolder, [own](const std::string&) { return own; }, row.stateHome, row.home});
}
} // namespace

TEST_CASE("the log lives beside a copy of the user's own, else in the state folder") {
    const Row rows[] = {
        {"own folder", "/home/u/q", true, "", "/home/u", "/home/u/q/"},
        {"root", "/", true, "", "/home/u", "/"},
        {"trailing slash kept once", "/home/u/q/", true, "", "/home/u", "/home/u/q/"},
        {"not own, state home", "/srv/q", false, "/s", "/home/u", "/s/quellmoor/"},
        {"not own, no state home", "/srv/q", false, "", "/home/u",
         "/home/u/.local/state/quellmoor/"},
        {"relative state home ignored", "/srv/q", false, "rel", "/home/u",
         "/home/u/.local/state/quellmoor/"},
        {"a state home that is no path", "/srv/q", false, ":s", "/home/u",
         "/home/u/.local/state/quellmoor/"},
        // Installed copies never log beside themselves, even for root, who owns those folders.
        {"/usr/bin, owned", "/usr/bin", true, "/s", "/home/u", "/s/quellmoor/"},
        {"/usr/local/bin, owned", "/usr/local/bin", true, "/s", "/home/u", "/s/quellmoor/"},
        {"/opt/q, owned", "/opt/q", true, "/s", "/home/u", "/s/quellmoor/"},
        {"/opt itself, owned", "/opt", true, "/s", "/home/u", "/s/quellmoor/"},
        {"/usr/../home, owned", "/usr/../home/u", true, "/s", "/home/u", "/usr/../home/u/"},
        {"only a name like /usr", "/usrlocal/q", true, "/s", "/home/u", "/usrlocal/q/"},
        {"/usr written with doubled and dotted parts", "//usr/./bin/", true, "/s", "/home/u",
         "/s/quellmoor/"},
        {"/opt reached through ..", "/home/../opt/q", true, "/s", "/home/u", "/s/quellmoor/"},
        {".. above the root", "/../usr/bin", true, "/s", "/home/u", "/s/quellmoor/"},
    };
    for (const Row& row : rows) {
        CAPTURE(row.name);
        CHECK(folderFor(row) == row.expected);
    }
}

// Without a home (HOME unset, or not an absolute path) and without a state home there is no
// state folder: never one at the root of the file system. A copy that may log beside itself
// still does.
TEST_CASE("without a home or a state home there is no state folder") {
    const Row rows[] = {
        {"installed, neither set", "/usr/bin", true, "", "", ""},
        {"installed, relative home", "/usr/bin", true, "", "home", ""},
        {"not own, neither set", "/srv/q", false, "", "", ""},
        {"installed, state home only", "/usr/bin", true, "/s", "", "/s/quellmoor/"},
        {"own folder, neither set", "/home/u/q", true, "", "", "/home/u/q/"},
    };
    for (const Row& row : rows) {
        CAPTURE(row.name);
        CHECK(folderFor(row) == row.expected);
    }
}

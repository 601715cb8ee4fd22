/*
 * Checks, by tables of rows, which folder the log goes to and which folder a file's path lies in.
 * Each row for the first question passes through folderFor or windowsFolderFor, which turns it
 * into the argument of appFolderFor, with the answer to the ownership question taken from the row
 * instead of a disk. The path style is passed in as a value, so the rules of both systems are
 * tested in one program. Results are compared as exact text, so spelling, case and closing
 * separators all count.
 */
#include "log/AppFolder.h"
#include "log/WholeAppend.h"

#include <doctest/doctest.h>

#include <string>
#include <vector>

using quellmoor::log::appFolderFor;
using quellmoor::log::folderOf;

namespace {
// Rows are filled by position, and both homes are plain strings: swapping them still compiles and
// only shows as a wrong folder.
struct Row {
    const char* name;
    const char* exeFolder;
    // The answer given for whatever folder is asked about.
    bool own;
    // In the Windows rows this holds the local application data folder.
    const char* stateHome;
    const char* home;
    const char* expected;
};

std::string folderFor(const Row& row) {
    // A copy of the flag goes into the predicate, which therefore holds no reference to the row.
    const bool own = row.own;
    // The installed folders and the path style are left at their defaults; the rows expect these
    // to give the Linux rule.
    return appFolderFor(
        {row.exeFolder, [own](const std::string&) { return own; }, row.stateHome, row.home});
}
} // namespace

TEST_CASE("the log lives beside a copy of the user's own, else in the state folder") {
    // Paths are judged after dots are folded, but returned as written: "/home/../opt/q" counts as
    // "/opt/q" and is installed, while "/usr/../home/u" counts as "/home/u" and comes back
    // unfolded with a slash added. Whole parts must match, so "/usrlocal/q" is not under "/usr".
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
        // Printed only when a check fails; CHECK then carries on with the remaining rows.
        CAPTURE(row.name);
        CHECK(folderFor(row) == row.expected);
    }
}

// Without a home (HOME unset, or not an absolute path) and without a state home there is no
// state folder: never one at the root of the file system. A copy that may log beside itself
// still does.
TEST_CASE("without a home or a state home there is no state folder") {
    // A relative home counts as none: joined as it stands, it would give
    // "home/.local/state/quellmoor/" below whatever the current directory is.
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

namespace {
using quellmoor::platform::PathStyle;

// Both Program Files folders need an entry, since whole parts are compared and the first does not
// cover the second.
const std::vector<std::string> WindowsInstalled{"C:\\Program Files", "C:\\Program Files (x86)",
                                                "C:\\Windows"};

std::string windowsFolderFor(const Row& row) {
    const bool own = row.own;
    return appFolderFor({row.exeFolder, [own](const std::string&) { return own; }, row.stateHome,
                         row.home, WindowsInstalled, PathStyle::Windows});
}
} // namespace

// A portable copy in a folder of the user's logs beside itself; one under Program Files, or in
// a folder the user cannot write, in the local application data. The home is no fallback.
TEST_CASE("on Windows the log lives beside a copy of the user's own, else in LocalAppData") {
    const char* local = "C:\\Users\\u\\AppData\\Local";
    // A separator is added only where neither kind ends the path: "D:/q/" stays as it is, "D:\q"
    // would gain a backslash. "C:Local" depends on the drive's current directory and "\Local" on
    // the current drive, so neither is a full path and no folder results; a share is full without
    // a drive letter.
    const Row rows[] = {
        {"own folder", "C:\\Users\\u\\q", true, local, "C:\\Users\\u", "C:\\Users\\u\\q\\"},
        {"own folder with a trailing separator", "D:\\q\\", true, local, "", "D:\\q\\"},
        {"own folder written with slashes", "D:/q/", true, local, "", "D:/q/"},
        {"a drive's root", "E:\\", true, local, "", "E:\\"},
        {"a share", "\\\\server\\share\\q", true, local, "", "\\\\server\\share\\q\\"},
        {"not writable", "D:\\q", false, local, "C:\\Users\\u",
         "C:\\Users\\u\\AppData\\Local\\Quellmoor\\"},
        {"local data with a trailing separator", "D:\\q", false, "C:\\Local\\", "",
         "C:\\Local\\Quellmoor\\"},
        {"Program Files, owned", "C:\\Program Files\\Quellmoor", true, local, "",
         "C:\\Users\\u\\AppData\\Local\\Quellmoor\\"},
        {"Program Files in another case and slashes", "c:/PROGRAM FILES/Quellmoor/", true, local,
         "", "C:\\Users\\u\\AppData\\Local\\Quellmoor\\"},
        {"Program Files (x86) reached through ..", "C:\\Tools\\..\\Program Files (x86)\\q", true,
         local, "", "C:\\Users\\u\\AppData\\Local\\Quellmoor\\"},
        {"only a name like Program Files", "C:\\Program Files Mine\\q", true, local, "",
         "C:\\Program Files Mine\\q\\"},
        {"Windows itself", "C:\\Windows\\System32", true, local, "",
         "C:\\Users\\u\\AppData\\Local\\Quellmoor\\"},
        {"no local data", "C:\\Program Files\\q", true, "", "C:\\Users\\u", ""},
        {"local data relative to a drive", "D:\\q", false, "C:Local", "C:\\Users\\u", ""},
        {"local data on the current drive's root", "D:\\q", false, "\\Local", "", ""},
        {"local data relative", "D:\\q", false, "Local", "", ""},
        {"local data on a share", "D:\\q", false, "\\\\srv\\home\\u", "",
         "\\\\srv\\home\\u\\Quellmoor\\"},
    };
    for (const Row& row : rows) {
        CAPTURE(row.name);
        CHECK(windowsFolderFor(row) == row.expected);
    }
}

// Backslashes are names' characters on Linux, and "C:" a name: neither changes the Linux rule.
TEST_CASE("on Linux a Windows-looking path is a relative name") {
    // "C:\Local" does not begin with a slash, so it is passed over as relative and the home is
    // used.
    const Row rows[] = {
        {"backslashes in a folder's name", "/home/u/a\\b", true, "", "/home/u", "/home/u/a\\b/"},
        {"a drive-like state home", "/usr/bin", true, "C:\\Local", "/home/u",
         "/home/u/.local/state/quellmoor/"},
        {"Program Files is no installed folder", "/home/u/Program Files", true, "", "/home/u",
         "/home/u/Program Files/"},
    };
    for (const Row& row : rows) {
        CAPTURE(row.name);
        CHECK(folderFor(row) == row.expected);
    }
}

TEST_CASE("a file's folder, by the system's way of writing paths") {
    struct Case {
        const char* path;
        PathStyle style;
        const char* folder;
    };
    // The cut falls at the last separator of the style, so "C:/q\log.dat" gives "C:/q". A root
    // keeps its separator, because "C:" alone would mean the drive's current directory. With no
    // separator the folder is ".", as for "a\log.dat" on Linux.
    const Case cases[] = {
        {"/home/u/log.dat", PathStyle::Posix, "/home/u"},
        {"/log.dat", PathStyle::Posix, "/"},
        {"/home/u/a\\log.dat", PathStyle::Posix, "/home/u"},
        {"a\\log.dat", PathStyle::Posix, "."},
        {"C:\\Users\\u\\Quellmoor\\log.dat", PathStyle::Windows, "C:\\Users\\u\\Quellmoor"},
        {"C:/q\\log.dat", PathStyle::Windows, "C:/q"},
        {"C:\\log.dat", PathStyle::Windows, "C:\\"},
        {"\\\\server\\share\\log.dat", PathStyle::Windows, "\\\\server\\share"},
        {"log.dat", PathStyle::Windows, "."},
    };
    for (const Case& c : cases) {
        // No two rows share a path, so it is enough to tell which one failed.
        CAPTURE(c.path);
        CHECK(folderOf(c.path, c.style) == c.folder);
    }
}

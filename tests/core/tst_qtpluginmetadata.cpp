// Qt's plugin metadata read from the plugin's file, without Qt: the real platform plugins, and
// notes whose bytes are made here.

#include "platform/linux/QtPluginMetadata.h"

#include <doctest/doctest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

using namespace quellmoor::platform;

namespace {
// The values come as int so that a braced list may hold bytes above 0x7f, such as 0xbf, without a
// narrowing error where char is signed. Each is appended on its own, so zero bytes stay in the
// string.
std::string bytes(std::initializer_list<int> values) {
    std::string result;
    for (const int value : values)
        result += char(value);
    return result;
}

// CBOR text of up to 23 bytes.
std::string text(const std::string& value) {
    // The length sits in the low five bits of the first byte: "Keys" gives 0x64 and then four
    // letters. From 24 bytes on those bits mean that a separate length follows, so longer text
    // must not go through here.
    return char(0x60 + int(value.size())) + value;
}

// Expected from the notes made here and from the installed xcb plugin alike, so a changed version
// suffix must be changed in this one place.
const std::string PlatformIid = "org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface.5.3";

// The note's header as Qt 6.4 writes it: version 1, Qt 6.4, no build requirements.
const std::string Header = bytes({0x01, 0x06, 0x04, 0x01});

// IID as a definite text string of 62 bytes: 0x78 then the length.
std::string iidEntry() {
    // Too long for text(), hence the separate length byte, which is taken from the string and
    // holds up to 255.
    return bytes({0x02, 0x78, int(PlatformIid.size())}) + PlatformIid;
}

// Entry 4 is itself a map, here with the single pair "Keys" and an array. The array's head is 0x80
// plus the count, so {"a", "B"} gives 0x82; as with text(), the short form ends at 23 keys.
std::string keysEntry(const std::vector<std::string>& keys) {
    std::string entry = bytes({0x04, 0xa1}) + text("Keys") + char(0x80 + int(keys.size()));
    for (const std::string& key : keys)
        entry += text(key);
    return entry;
}
} // namespace

TEST_CASE("notes as Qt writes them") {
    // A row with read false leaves keys empty, as they are compared only when metadata came back.
    struct Row {
        const char* name;
        std::string note;
        bool read;
        std::vector<std::string> keys;
    };
    const std::string className = bytes({0x03}) + text("QXcbIntegrationPlugin");
    // A definite map's head states its number of entries, so adding an entry to a row means
    // raising that count too. "Cut short" keeps 40 bytes: 4 of header, 1 of map head, 3 before the
    // IID and 32 of the IID's 62, so it ends inside the string. The nested row is complete down to
    // its innermost value; its depth of 1000 is what must be refused.
    const std::vector<Row> rows{
        {"indefinite map, as Qt writes it",
         Header + bytes({0xbf}) + iidEntry() + className + keysEntry({"xcb"}) + bytes({0xff}),
         true,
         {"xcb"}},
        {"definite map",
         Header + bytes({0xa3}) + iidEntry() + className + keysEntry({"a", "B"}),
         true,
         {"a", "B"}},
        {"keys in pieces",
         Header + bytes({0xa2}) + iidEntry() + bytes({0x04, 0xa1}) + text("Keys") +
             bytes({0x9f, 0x7f}) + text("way") + text("land") + bytes({0xff, 0xff}),
         true,
         {"wayland"}},
        {"other entries passed over",
         Header +
             bytes({0xa4, 0x00, 0x1a, 0x00, 0x06, 0x04, 0x00, 0x05, 0xd8, 0x20, 0x82, 0xf5, 0x3a,
                    0x00, 0x00, 0x00, 0x01}) +
             iidEntry() + bytes({0x04, 0xa2}) + text("Other") + bytes({0xa1, 0x61, 'x', 0x40}) +
             text("Keys") + bytes({0x81}) + text("k"),
         true,
         {"k"}},
        {"no keys", Header + bytes({0xa1}) + iidEntry(), true, {}},
        {"no IID", Header + bytes({0xa1}) + keysEntry({"xcb"}), false, {}},
        {"a Qt 5 plugin", bytes({0x01, 0x05, 0x0f, 0x01, 0xa1}) + iidEntry(), false, {}},
        {"cut short",
         (Header + bytes({0xa2}) + iidEntry() + keysEntry({"xcb"})).substr(0, 40),
         false,
         {}},
        {"no header", bytes({0x01, 0x06}), false, {}},
        {"a length past the end",
         Header + bytes({0xa1, 0x02, 0x7b, 0x7f, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}),
         false,
         {}},
        {"a count past the end",
         Header + bytes({0xa2}) + iidEntry() + bytes({0x04, 0xa1}) + text("Keys") +
             bytes({0x9b, 0x7f, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}),
         false,
         {}},
        {"nested past any sense",
         Header + bytes({0xa2}) + iidEntry() + bytes({0x05}) + std::string(1000, char(0x81)) +
             bytes({0x00}),
         false,
         {}},
    };
    for (const Row& row : rows) {
        const std::string name = row.name;
        CAPTURE(name);
        const std::optional<QtPluginMetadata> metadata = QtPluginMetadataFile::fromNote(row.note);
        // REQUIRE leaves the test case on a mismatch, so the lines below dereference only metadata
        // that is there.
        REQUIRE(metadata.has_value() == row.read);
        if (!metadata)
            continue;
        CHECK(metadata->iid == PlatformIid);
        // Order and case count: "a" and "B" must come back just so. A note with an IID but no keys
        // is still read, with an empty list.
        CHECK(metadata->keys == row.keys);
    }
}

// Qt's own platform plugins, read from their files as they are installed.
TEST_CASE("the installed platform plugins") {
    // The folder comes from the build as a macro. Both plugins must be installed there, since a
    // file that is missing reads as no metadata and fails the REQUIRE.
    const std::string folder = std::string(QUELLMOOR_QT_PLUGIN_FOLDER) + "/platforms";
    const std::optional<QtPluginMetadata> xcb = QtPluginMetadataFile::read(folder + "/libqxcb.so");
    REQUIRE(xcb.has_value());
    CHECK(xcb->iid == PlatformIid);
    CHECK(xcb->keys == std::vector<std::string>{"xcb"});
    const std::optional<QtPluginMetadata> offscreen =
        QtPluginMetadataFile::read(folder + "/libqoffscreen.so");
    REQUIRE(offscreen.has_value());
    CHECK(offscreen->keys == std::vector<std::string>{"offscreen"});
}

TEST_CASE("files that hold no plugin") {
    // The process id keeps test runs going on at the same time out of each other's files.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("quellmoor-metadata-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string plugin = std::string(QUELLMOOR_QT_PLUGIN_FOLDER) + "/platforms/libqxcb.so";
    std::ifstream in(plugin, std::ios::binary);
    // The extra parentheses around the first iterator make this a string; without them the line
    // would declare a function.
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A plugin that could not be opened gives an empty string, and the cut rows below would then
    // only repeat the empty one.
    REQUIRE(whole.size() > 4096);
    struct Row {
        const char* name;
        std::string contents;
    };
    const std::vector<Row> rows{
        {"empty", ""},
        {"text", "not a plugin\n"},
        {"the ELF header alone", whole.substr(0, 64)},
        {"cut before its section headers", whole.substr(0, whole.size() / 2)},
    };
    for (const Row& row : rows) {
        const std::string name = row.name;
        CAPTURE(name);
        const std::string path = (folder / "file.so").string();
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before read() opens it. Truncating keeps a longer row's tail out of a shorter
        // one.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << row.contents;
        CHECK_FALSE(QtPluginMetadataFile::read(path).has_value());
    }
    CHECK_FALSE(QtPluginMetadataFile::read((folder / "missing.so").string()).has_value());
    // A library that is no plugin: the test's own program.
    CHECK_FALSE(QtPluginMetadataFile::read("/proc/self/exe").has_value());
    // The checks since the folder was filled are CHECKs, which carry on after a failure, so a
    // failing row still gets its files removed.
    std::filesystem::remove_all(folder);
}

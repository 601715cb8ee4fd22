#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quellmoor::platform {

// What a Qt plugin says of itself, read from its file without loading it (and without Qt): Qt 6
// keeps it in an ELF note of the owner "qt-project!", a small header followed by a CBOR map of
// the interface the plugin implements (IID) and its own metadata, whose "Keys" name it.
struct QtPluginMetadata {
    std::string iid;
    std::vector<std::string> keys;
};

namespace QtPluginMetadataFile {
// The note's contents as Qt writes them; nothing when they are not a plugin's metadata.
std::optional<QtPluginMetadata> fromNote(std::string_view description);
// The metadata of the plugin at path; nothing when the file holds none (or is no ELF object of
// this machine's class, or cannot be read).
std::optional<QtPluginMetadata> read(const std::string& path);
} // namespace QtPluginMetadataFile

} // namespace quellmoor::platform

#include "QtPluginMetadata.h"

#include <cstdint>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

namespace quellmoor::platform {

namespace {
// The note as Qt 6.3 and later mark it.
constexpr std::string_view NoteOwner{"qt-project!"};
constexpr std::uint32_t NoteType = 0x74510001;
// Version, Qt's major and minor version, and what the plugin requires of the build.
constexpr std::size_t HeaderSize = 4;
constexpr std::uint8_t QtMajorVersion = 6;
// The integer keys of the outer map.
constexpr std::uint64_t IidKey = 2;
constexpr std::uint64_t MetaDataKey = 4;
// A file larger than this holds no note worth reading: nothing of the plugin is read beyond its
// headers and its notes anyway.
constexpr std::uint64_t NoteMaxSize = 64 * 1024;
constexpr int NestingMax = 16;

// A reader of the few CBOR items the metadata holds: integers, text, arrays and maps, of
// definite or indefinite length; anything else is skipped over where it is not wanted.
class CborReader {
public:
    explicit CborReader(std::string_view bytes) : bytes_(bytes) {}

    struct Head {
        int major = 0;
        std::uint64_t value = 0;
        bool indefinite = false;
    };

    bool atBreak() const { return at_ < bytes_.size() && std::uint8_t(bytes_[at_]) == 0xFF; }
    void skipBreak() { ++at_; }
    bool failed() const { return failed_; }

    std::optional<Head> head() {
        if (at_ >= bytes_.size())
            return fail();
        const std::uint8_t first = std::uint8_t(bytes_[at_++]);
        Head result{first >> 5, std::uint64_t(first & 0x1F), false};
        if (result.value < 24)
            return result;
        if (result.value == 31) {
            result.indefinite = true;
            return result;
        }
        if (result.value > 27)
            return fail();
        const std::size_t length = std::size_t(1) << (result.value - 24);
        if (bytes_.size() - at_ < length)
            return fail();
        result.value = 0;
        for (std::size_t i = 0; i < length; ++i)
            result.value = (result.value << 8) | std::uint8_t(bytes_[at_++]);
        return result;
    }

    // The text or bytes that the head begins, whole even when it comes in pieces.
    std::optional<std::string> stringAfter(const Head& head) {
        if (!head.indefinite)
            return take(head.value);
        std::string whole;
        while (!atBreak()) {
            const std::optional<Head> piece = this->head();
            if (!piece || piece->major != head.major || piece->indefinite)
                return fail();
            const std::optional<std::string> part = take(piece->value);
            if (!part)
                return std::nullopt;
            whole += *part;
        }
        skipBreak();
        return whole;
    }

    std::optional<std::string> text() {
        const std::optional<Head> read = head();
        if (!read || read->major != 3)
            return fail();
        return stringAfter(*read);
    }

    // Passes over one item whatever it is.
    bool skip(int depth = 0) {
        const std::optional<Head> read = head();
        return read && skipAfter(*read, depth);
    }

    // Passes over the rest of the item whose head has been read.
    bool skipAfter(const Head& read, int depth = 0) {
        if (depth > NestingMax)
            return refuse();
        switch (read.major) {
        case 0:
        case 1:
        case 7:
            return read.indefinite ? refuse() : true;
        case 2:
        case 3:
            return bool(stringAfter(read));
        case 6:
            return !read.indefinite && skip(depth + 1);
        default:
            break;
        }
        // An array's items, or a map's keys and values, one after the other.
        Head items = read;
        if (read.major == 5 && !read.indefinite) {
            if (read.value > bytes_.size())
                return refuse();
            items.value = read.value * 2;
        }
        return forEach(items, [&] { return skip(depth + 1); });
    }

    // Calls entry() for each item of an array or each pair of a map, the reader at the item (or
    // at the key); a length is checked against what is left, so that a forged one ends at once.
    template <typename Entry> bool forEach(const Head& container, Entry entry) {
        if (container.indefinite) {
            while (!atBreak()) {
                if (at_ >= bytes_.size() || !entry())
                    return refuse();
            }
            skipBreak();
            return true;
        }
        if (container.value > bytes_.size())
            return refuse();
        for (std::uint64_t i = 0; i < container.value; ++i) {
            if (!entry())
                return false;
        }
        return true;
    }

private:
    std::optional<std::string> take(std::uint64_t length) {
        if (length > bytes_.size() - at_)
            return fail();
        std::string result(bytes_.substr(at_, std::size_t(length)));
        at_ += std::size_t(length);
        return result;
    }

    std::nullopt_t fail() {
        failed_ = true;
        return std::nullopt;
    }
    bool refuse() {
        failed_ = true;
        return false;
    }

    std::string_view bytes_;
    std::size_t at_ = 0;
    bool failed_ = false;
};

// The "Keys" of the plugin's own metadata map: text only.
bool readKeys(CborReader& reader, std::vector<std::string>& keys) {
    const std::optional<CborReader::Head> map = reader.head();
    if (!map)
        return false;
    if (map->major != 5)
        return reader.skipAfter(*map);
    return reader.forEach(*map, [&] {
        const std::optional<std::string> name = reader.text();
        if (!name)
            return false;
        if (*name != "Keys")
            return reader.skip();
        const std::optional<CborReader::Head> array = reader.head();
        if (!array)
            return false;
        if (array->major != 4)
            return reader.skipAfter(*array);
        return reader.forEach(*array, [&] {
            const std::optional<std::string> key = reader.text();
            if (key)
                keys.push_back(*key);
            return key.has_value();
        });
    });
}

// Closes the descriptor however the reading ends.
class OpenFile {
public:
    explicit OpenFile(const std::string& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
    ~OpenFile() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    bool readAt(void* buffer, std::size_t size, std::uint64_t offset) const {
        auto* bytes = static_cast<char*>(buffer);
        while (size > 0) {
            const ssize_t got = ::pread(fd_, bytes, size, off_t(offset));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            bytes += got;
            size -= std::size_t(got);
            offset += std::uint64_t(got);
        }
        return true;
    }
    bool isOpen() const { return fd_ >= 0; }

private:
    int fd_;
};

using ElfHeader = ElfW(Ehdr);
using SectionHeader = ElfW(Shdr);
using NoteHeader = ElfW(Nhdr);
#if __ELF_NATIVE_CLASS == 64
constexpr unsigned char NativeClass = ELFCLASS64;
#else
constexpr unsigned char NativeClass = ELFCLASS32;
#endif

std::size_t alignedToFour(std::size_t size) {
    return (size + 3) & ~std::size_t(3);
}

// The description of Qt's note among the notes of one section.
std::optional<std::string> qtNoteIn(std::string_view notes) {
    std::size_t at = 0;
    while (notes.size() - at >= sizeof(NoteHeader)) {
        NoteHeader header{};
        std::memcpy(&header, notes.data() + at, sizeof header);
        at += sizeof header;
        const std::size_t nameSize = alignedToFour(header.n_namesz);
        const std::size_t descriptionSize = alignedToFour(header.n_descsz);
        if (nameSize > notes.size() - at || descriptionSize > notes.size() - at - nameSize)
            return std::nullopt;
        std::string_view name = notes.substr(at, header.n_namesz);
        if (!name.empty() && name.back() == '\0')
            name.remove_suffix(1);
        const std::string_view description = notes.substr(at + nameSize, header.n_descsz);
        if (header.n_type == NoteType && name == NoteOwner)
            return std::string(description);
        at += nameSize + descriptionSize;
    }
    return std::nullopt;
}
} // namespace

std::optional<QtPluginMetadata> QtPluginMetadataFile::fromNote(std::string_view description) {
    if (description.size() < HeaderSize || std::uint8_t(description[1]) != QtMajorVersion)
        return std::nullopt;
    CborReader reader(description.substr(HeaderSize));
    const std::optional<CborReader::Head> map = reader.head();
    if (!map || map->major != 5)
        return std::nullopt;
    QtPluginMetadata metadata;
    const bool whole = reader.forEach(*map, [&] {
        const std::optional<CborReader::Head> key = reader.head();
        if (!key)
            return false;
        if (key->major == 0 && key->value == IidKey) {
            const std::optional<std::string> iid = reader.text();
            if (iid)
                metadata.iid = *iid;
            return iid.has_value();
        }
        if (key->major == 0 && key->value == MetaDataKey)
            return readKeys(reader, metadata.keys);
        // Any other key is passed over with its value.
        return reader.skipAfter(*key) && reader.skip();
    });
    if (!whole || reader.failed() || metadata.iid.empty())
        return std::nullopt;
    return metadata;
}

std::optional<QtPluginMetadata> QtPluginMetadataFile::read(const std::string& path) {
    const OpenFile file(path);
    ElfHeader header{};
    if (!file.isOpen() || !file.readAt(&header, sizeof header, 0))
        return std::nullopt;
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != NativeClass || header.e_shentsize != sizeof(SectionHeader) ||
        header.e_shoff == 0)
        return std::nullopt;
    for (unsigned i = 0; i < header.e_shnum; ++i) {
        SectionHeader section{};
        if (!file.readAt(&section, sizeof section,
                         header.e_shoff + std::uint64_t(i) * sizeof section))
            return std::nullopt;
        if (section.sh_type != SHT_NOTE || section.sh_size > NoteMaxSize)
            continue;
        std::string notes(std::size_t(section.sh_size), '\0');
        if (!file.readAt(notes.data(), notes.size(), section.sh_offset))
            continue;
        if (const std::optional<std::string> description = qtNoteIn(notes))
            return fromNote(*description);
    }
    return std::nullopt;
}

} // namespace quellmoor::platform

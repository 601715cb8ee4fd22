/*
 * Compares a file's size with what its ELF headers name, reading the file without mapping it.
 * sharedObjectFault() opens it, takes its size, reads the identification bytes and then the whole
 * header; bytesNamedByHeaders() works out the furthest byte named, and a smaller file is reported
 * with both numbers. Reads carry their own offset, so none depends on the one before.
 */
#include "SharedObjectFile.h"

#include "SystemError.h"
#include "base/Placeholders.h"
#include "base/Translate.h"
#include "platform/PlatformTexts.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace quellmoor::platform {

namespace {
using ElfHeader = ElfW(Ehdr);
using ProgramHeader = ElfW(Phdr);
using SectionHeader = ElfW(Shdr);
#if __ELF_NATIVE_CLASS == 64
constexpr unsigned char NativeClass = ELFCLASS64;
#else
constexpr unsigned char NativeClass = ELFCLASS32;
#endif

// Closes the descriptor however the checks end.
class OpenFile {
public:
    // Without O_NONBLOCK, opening a FIFO that has no writer would hang here, before the
    // regular-file check can turn it down.
    explicit OpenFile(const std::string& name)
        : fd_(::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
    ~OpenFile() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

// Fills the whole buffer or fails: pread may give fewer bytes than asked, so the loop goes on from
// there. Reaching the end of the file first counts as failure.
bool readFully(int fd, void* buffer, size_t size, off_t offset) {
    auto* bytes = static_cast<char*>(buffer);
    while (size > 0) {
        const ssize_t got = ::pread(fd, bytes, size, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        bytes += got;
        size -= size_t(got);
        offset += got;
    }
    return true;
}

// The end of a table of `count` entries of `entrySize` bytes at `offset`, without overflow:
// a header that names an end past any file gives the largest value.
std::uint64_t tableEnd(std::uint64_t offset, std::uint64_t count, std::uint64_t entrySize) {
    const std::uint64_t length = count * entrySize;
    if (entrySize != 0 && length / entrySize != count)
        return ~std::uint64_t(0);
    // Compares before adding, as the sum could wrap to a small number and pass the size check.
    // Offset 64 with 13 entries of 56 bytes gives 64 + 728 = 792.
    return length > ~std::uint64_t(0) - offset ? ~std::uint64_t(0) : offset + length;
}

// The class must match before further fields are used, since ElfW lays them out for this machine's
// word size.
bool isNativeElf(const unsigned char* ident) {
    return std::memcmp(ident, ELFMAG, SELFMAG) == 0 && ident[EI_CLASS] == NativeClass;
}

// How many bytes the headers say the file holds, at least.
std::uint64_t bytesNamedByHeaders(int fd, const ElfHeader& header, bool* readable) {
    std::uint64_t needed = sizeof header;
    if (header.e_shoff != 0)
        needed = std::max(needed, tableEnd(header.e_shoff, header.e_shnum, header.e_shentsize));
    const std::uint64_t programHeadersEnd =
        tableEnd(header.e_phoff, header.e_phnum, header.e_phentsize);
    needed = std::max(needed, programHeadersEnd);
    *readable = true;
    // Entries of another size cannot be read as ProgramHeader, so only the ends of the tables
    // count then.
    if (header.e_phentsize != sizeof(ProgramHeader))
        return needed;
    std::vector<ProgramHeader> segments(header.e_phnum);
    if (!readFully(fd, segments.data(), segments.size() * sizeof(ProgramHeader),
                   off_t(header.e_phoff))) {
        *readable = false;
        return needed;
    }
    for (const ProgramHeader& segment : segments) {
        // Only PT_LOAD segments are mapped. The file has to hold p_filesz bytes; the rest up to
        // p_memsz is zero-filled memory.
        if (segment.p_type == PT_LOAD)
            needed = std::max(needed, tableEnd(segment.p_offset, 1, segment.p_filesz));
    }
    return needed;
}

std::string cutShort(const std::string& path, std::uint64_t needed, std::uint64_t size) {
    return base::fillPlaceholders(base::tr(PlatformTexts::FileCutShort), path, needed, size);
}

std::string failure(const std::string& path, int error) {
    return path + ": " + systemError(error);
}
} // namespace

MaybeError sharedObjectFault(const std::string& path) {
    const OpenFile file(path);
    if (file.fd() < 0)
        return failure(path, errno);
    struct stat status {};
    if (::fstat(file.fd(), &status) != 0)
        return failure(path, errno);
    if (!S_ISREG(status.st_mode))
        return base::fillPlaceholders(base::tr(PlatformTexts::NotARegularFile), path);
    const auto size = std::uint64_t(status.st_size);
    ElfHeader header{};
    if (size < EI_NIDENT)
        return std::nullopt;
    if (!readFully(file.fd(), &header, EI_NIDENT, 0) || !isNativeElf(header.e_ident))
        return std::nullopt;
    // From here the file is a native ELF object, so being too short is a fault: 40 bytes where the
    // header takes 64 are reported as 64 needed, 40 held.
    if (size < sizeof header)
        return cutShort(path, sizeof header, size);
    if (!readFully(file.fd(), &header, sizeof header, 0))
        return cutShort(path, sizeof header, size);
    bool readable = false;
    const std::uint64_t needed = bytesNamedByHeaders(file.fd(), header, &readable);
    if (needed > size || !readable)
        return cutShort(path, needed, size);
    return std::nullopt;
}

} // namespace quellmoor::platform

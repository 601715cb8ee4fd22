#pragma once

#include <QByteArray>

#include <cstring>
#include <elf.h>
#include <link.h>

// Where a shared object's parts end, read from its own headers, so that a test can cut a copy
// short at a place that matters: inside what the loader maps, or only after it.
namespace ElfLayout {

// The end of the last segment the loader maps; 0 when `file` is no ELF object of this class.
inline qint64 endOfLoadedSegments(const QByteArray& file) {
    ElfW(Ehdr) header{};
    if (file.size() < qsizetype(sizeof header))
        return 0;
    std::memcpy(&header, file.constData(), sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_phentsize != sizeof(ElfW(Phdr)))
        return 0;
    qint64 end = 0;
    for (int i = 0; i < header.e_phnum; ++i) {
        const qint64 at = qint64(header.e_phoff) + i * qint64(sizeof(ElfW(Phdr)));
        if (at + qint64(sizeof(ElfW(Phdr))) > file.size())
            return 0;
        ElfW(Phdr) segment{};
        std::memcpy(&segment, file.constData() + at, sizeof segment);
        if (segment.p_type == PT_LOAD)
            end = std::max(end, qint64(segment.p_offset + segment.p_filesz));
    }
    return end;
}

// How many bytes of `file` a cut keeps: "inside the code" half of what is mapped, "the end of
// the data" all but the last bytes of it, "only the section headers" all but the file's last
// bytes, "the ELF header alone" its first 64 bytes.
inline qint64 keptBy(const QByteArray& cut, const QByteArray& file) {
    const qint64 loaded = endOfLoadedSegments(file);
    if (cut == "inside the code")
        return loaded / 2;
    if (cut == "the end of the data")
        return loaded - 16;
    if (cut == "only the section headers")
        return file.size() - 16;
    if (cut == "the ELF header alone")
        return sizeof(ElfW(Ehdr));
    return file.size();
}

} // namespace ElfLayout

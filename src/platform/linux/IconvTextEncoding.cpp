#include "IconvTextEncoding.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <iconv.h>

namespace quellmoor::platform {

namespace {
constexpr char Unmappable = '?';

// The length of the UTF-8 sequence a byte begins; 1 for a byte that begins none, so that a
// damaged text still moves on.
std::size_t sequenceLength(unsigned char lead) {
    if (lead >= 0xF0 && lead < 0xF8)
        return 4;
    if (lead >= 0xE0)
        return lead < 0xF0 ? 3 : 1;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

// One '?' for each character outside ASCII; one beyond the Basic Multilingual Plane counts
// twice, as the log has always written it in a set the system does not know.
std::string asciiOnly(std::string_view utf8) {
    std::string bytes;
    bytes.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = std::min(sequenceLength(lead), utf8.size() - i);
        if (lead < 0x80)
            bytes += char(lead);
        else
            bytes.append(length == 4 ? 2 : 1, Unmappable);
        i += length;
    }
    return bytes;
}

// Owns one conversion descriptor.
class Converter {
public:
    explicit Converter(const std::string& characterSet)
        : handle_(iconv_open(characterSet.c_str(), "UTF-8")) {}
    ~Converter() {
        if (isValid())
            iconv_close(handle_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool isValid() const { return handle_ != iconv_t(-1); }

    std::string convert(std::string_view utf8) {
        std::string bytes;
        char* in = const_cast<char*>(utf8.data());
        std::size_t inLeft = utf8.size();
        std::array<char, 256> buffer;
        while (inLeft > 0) {
            char* out = buffer.data();
            std::size_t outLeft = buffer.size();
            const std::size_t result = iconv(handle_, &in, &inLeft, &out, &outLeft);
            bytes.append(buffer.data(), buffer.size() - outLeft);
            if (result != std::size_t(-1) || errno == E2BIG)
                continue;
            // A character the set cannot hold, or no character at all: the converters' own
            // substitutes differ from set to set, the log has '?' for either.
            const std::size_t skipped =
                std::min(sequenceLength(static_cast<unsigned char>(*in)), inLeft);
            bytes += Unmappable;
            in += skipped;
            inLeft -= skipped;
        }
        return bytes;
    }

private:
    iconv_t handle_;
};
} // namespace

std::string IconvTextEncoding::encode(std::string_view utf8,
                                      const std::string& characterSet) const {
    Converter converter(characterSet);
    if (!converter.isValid())
        return asciiOnly(utf8);
    return converter.convert(utf8);
}

} // namespace quellmoor::platform

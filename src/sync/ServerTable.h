#pragma once

#include "platform/HostNames.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quellmoor::sync {

struct ServerAddress {
    std::string host; // UTF-8
    std::uint16_t port = 0;
    bool operator==(const ServerAddress&) const = default;
};

namespace ServerTable {
inline constexpr std::uint16_t DaytimePort = 13;

// The built-in servers, in their fixed order (entry k is index k - 1).
std::vector<ServerAddress> builtIn();

// Why a text is not a server address.
enum class ServerProblem {
    None,
    Empty,
    ControlCharacter, // control characters, or bytes that were not UTF-8
    BadPort,
    BareIpv6,
    BadIpv6,
    NameTooLong,
    LabelTooLong,
    BadName,
};

// Host names are at most this long, in their ASCII form, and each dot-separated label at most
// LabelMaxLength.
inline constexpr std::size_t NameMaxLength = 253;
inline constexpr std::size_t LabelMaxLength = 63;

// "HOST", "HOST:PORT", "[V6]" or "[V6]:PORT" (UTF-8), blanks around it aside; the port
// defaults to the Daytime port. HOST is an IPv4 address or a host name (international names
// allowed, checked in the ASCII form `hostNames` gives); nothing else reaches the resolver. On
// failure `problem`, when given, says why.
std::optional<ServerAddress> parseServer(std::string_view text,
                                         const platform::HostNames& hostNames,
                                         ServerProblem* problem = nullptr);

// The server as the user would name it: "HOST", or "HOST:PORT" ("[V6]:PORT") off port 13.
std::string serverName(const ServerAddress& server);

// Entry number 1..count for a draw r in [0, 1): the whole part of r * count + 1.
int entryForDraw(float r, int count);
} // namespace ServerTable

} // namespace quellmoor::sync

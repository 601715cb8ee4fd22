#include "ServerTable.h"

#include "platform/VisibleTextUtf8.h"

#include <algorithm>
#include <array>

namespace quellmoor::sync {

using ServerTable::ServerProblem;

namespace {
namespace utf8 = platform::VisibleText::utf8;

// Public Daytime servers whose reply carries YY-MM-DD at positions 7-15 and HH:MM:SS (UTC)
// at positions 16-24, after a leading newline and a five-digit day number.
constexpr const char* BuiltInHosts[] = {
    "129.6.15.28",  "129.6.15.29",  "129.6.15.30",  "129.6.15.27",  "129.6.15.26",
    "132.163.97.1", "132.163.97.2", "132.163.96.1", "132.163.96.2", "128.138.140.44",
};

constexpr char32_t ReplacementCharacter = 0xFFFD;

bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isHexLetter(char c) {
    return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool looksLikeIpv6(std::string_view text) {
    if (text.find(':') == std::string_view::npos)
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return isAsciiDigit(c) || isHexLetter(c) || c == ':' || c == '.';
    });
}

// Control characters (C0, DEL, C1) and the replacement character that stands for bytes that
// were not UTF-8: nothing a host name or a port may hold, nor anything to echo to a terminal.
bool isControl(char32_t code) {
    return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == ReplacementCharacter;
}

bool holdsControl(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const utf8::Decoded character = utf8::decodeAt(text, at);
        if (character.length == 0 || isControl(character.code))
            return true;
        at += character.length;
    }
    return false;
}

// The blanks trimmed around the text: the space, the no-break space and the other spaces and
// separators of Unicode (the controls among the blanks never get this far).
bool isBlank(char32_t code) {
    constexpr std::array<char32_t, 7> Others{0x1680, 0x2028, 0x2029, 0x202F,
                                             0x205F, 0x3000, 0x00A0};
    return code == U' ' || (code >= 0x2000 && code <= 0x200A) ||
           std::find(Others.begin(), Others.end(), code) != Others.end();
}

// The length of the blank that ends the text, or 0.
std::size_t blankAtEnd(std::string_view text) {
    for (std::size_t length = 1; length <= 4 && length <= text.size(); ++length) {
        const std::size_t at = text.size() - length;
        const utf8::Decoded character = utf8::decodeAt(text, at);
        if (character.length == length)
            return isBlank(character.code) ? length : 0;
    }
    return 0;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty()) {
        const utf8::Decoded first = utf8::decodeAt(text, 0);
        if (first.length == 0 || !isBlank(first.code))
            break;
        text.remove_prefix(first.length);
    }
    while (const std::size_t length = blankAtEnd(text))
        text.remove_suffix(length);
    return text;
}

bool isLabelCharacter(char c) {
    return isAsciiDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
           c == '_';
}

// Digits only: no sign, no blanks, nothing the number reader would skip.
std::optional<std::uint16_t> readPort(std::string_view text) {
    if (text.empty() || text.size() > 5 || !std::all_of(text.begin(), text.end(), isAsciiDigit))
        return std::nullopt;
    unsigned value = 0;
    for (const char c : text)
        value = value * 10 + unsigned(c - '0');
    if (value == 0 || value > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

ServerProblem checkLabels(std::string_view name) {
    for (std::size_t from = 0;;) {
        const std::size_t dot = name.find('.', from);
        const std::string_view label =
            name.substr(from, dot == std::string_view::npos ? std::string_view::npos : dot - from);
        if (label.size() > ServerTable::LabelMaxLength)
            return ServerProblem::LabelTooLong;
        if (label.empty() || label.front() == '-' || label.back() == '-' ||
            !std::all_of(label.begin(), label.end(), isLabelCharacter))
            return ServerProblem::BadName;
        if (dot == std::string_view::npos)
            return ServerProblem::None;
        from = dot + 1;
    }
}

// A host name as the resolver takes it: labels of letters, digits, hyphens (and the
// underscores that some names carry), none starting or ending with a hyphen. An international
// name is checked in its ASCII form; one trailing dot is allowed.
ServerProblem checkHostName(std::string_view host, const platform::HostNames& hostNames) {
    const bool ascii = std::all_of(host.begin(), host.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    const std::string name = ascii ? std::string(host) : hostNames.toAscii(host).value_or("");
    std::string_view checked = name;
    if (checked.empty())
        return ServerProblem::BadName;
    if (checked.back() == '.')
        checked.remove_suffix(1);
    if (checked.size() > ServerTable::NameMaxLength)
        return ServerProblem::NameTooLong;
    if (checked.empty())
        return ServerProblem::BadName;
    return checkLabels(checked);
}

// The host and the port's text of "HOST", "HOST:PORT", "[V6]" or "[V6]:PORT".
struct Parts {
    std::string_view host;
    std::optional<std::string_view> portText; // none: the default port
    bool bracketed = false;
};

ServerProblem split(std::string_view text, Parts& parts) {
    parts.host = trimmed(text);
    if (parts.host.starts_with('[')) {
        const std::size_t close = parts.host.find(']');
        if (close == std::string_view::npos)
            return ServerProblem::BadIpv6;
        const std::string_view rest = parts.host.substr(close + 1);
        if (!rest.empty() && !rest.starts_with(':'))
            return ServerProblem::BadIpv6;
        if (!rest.empty())
            parts.portText = rest.substr(1);
        parts.host = parts.host.substr(1, close - 1);
        parts.bracketed = true;
    } else if (const std::size_t colon = parts.host.find(':'); colon != std::string_view::npos) {
        if (parts.host.find(':', colon + 1) != std::string_view::npos)
            return ServerProblem::BareIpv6;
        parts.portText = parts.host.substr(colon + 1);
        parts.host = parts.host.substr(0, colon);
    }
    return parts.host.empty() ? ServerProblem::Empty : ServerProblem::None;
}

ServerProblem checkHost(const Parts& parts, const platform::HostNames& hostNames) {
    if (!parts.bracketed)
        return checkHostName(parts.host, hostNames);
    return looksLikeIpv6(parts.host) ? ServerProblem::None : ServerProblem::BadIpv6;
}

std::optional<ServerAddress> parse(std::string_view text, const platform::HostNames& hostNames,
                                   ServerProblem& problem) {
    if (holdsControl(text)) {
        problem = ServerProblem::ControlCharacter;
        return std::nullopt;
    }
    Parts parts;
    problem = split(text, parts);
    if (problem == ServerProblem::None)
        problem = checkHost(parts, hostNames);
    if (problem != ServerProblem::None)
        return std::nullopt;
    const std::optional<std::uint16_t> port =
        parts.portText ? readPort(*parts.portText) : ServerTable::DaytimePort;
    if (!port) {
        problem = ServerProblem::BadPort;
        return std::nullopt;
    }
    return ServerAddress{std::string(parts.host), *port};
}
} // namespace

std::vector<ServerAddress> ServerTable::builtIn() {
    std::vector<ServerAddress> table;
    for (const char* host : BuiltInHosts)
        table.push_back({host, DaytimePort});
    return table;
}

std::optional<ServerAddress> ServerTable::parseServer(std::string_view text,
                                                      const platform::HostNames& hostNames,
                                                      ServerProblem* problem) {
    ServerProblem found = ServerProblem::None;
    std::optional<ServerAddress> server = parse(text, hostNames, found);
    if (problem)
        *problem = found;
    return server;
}

int ServerTable::entryForDraw(float r, int count) {
    const int entry = static_cast<int>(static_cast<double>(r) * count + 1.0);
    return std::clamp(entry, 1, count);
}

std::string ServerTable::serverName(const ServerAddress& server) {
    if (server.port == DaytimePort)
        return server.host;
    const bool v6 = server.host.find(':') != std::string::npos;
    const std::string host = v6 ? '[' + server.host + ']' : server.host;
    return host + ':' + std::to_string(server.port);
}

} // namespace quellmoor::sync

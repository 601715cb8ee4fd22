#include "ServerTable.h"

#include <QUrl>

#include <algorithm>

namespace quellmoor::sync {

using ServerTable::ServerProblem;

namespace {
// Public Daytime servers whose reply carries YY-MM-DD at positions 7-15 and HH:MM:SS (UTC)
// at positions 16-24, after a leading newline and a five-digit day number.
constexpr const char* BuiltInHosts[] = {
    "129.6.15.28",  "129.6.15.29",  "129.6.15.30",  "129.6.15.27",  "129.6.15.26",
    "132.163.97.1", "132.163.97.2", "132.163.96.1", "132.163.96.2", "128.138.140.44",
};

bool looksLikeIpv6(const QString& text) {
    if (!text.contains(u':'))
        return false;
    for (QChar c : text) {
        if (!(c.isDigit() || (c.toLower() >= u'a' && c.toLower() <= u'f') || c == u':' ||
              c == u'.'))
            return false;
    }
    return true;
}
// Control characters (C0, DEL, C1) and the replacement character that stands for bytes that
// were not UTF-8: nothing a host name or a port may hold, nor anything to echo to a terminal.
bool isControl(QChar c) {
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F) || c == QChar::ReplacementCharacter;
}

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

bool isLabelCharacter(QChar c) {
    return isAsciiDigit(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'-' ||
           c == u'_';
}

// Digits only: no sign, no blanks, nothing the number reader would skip.
std::optional<quint16> readPort(const QString& text) {
    if (text.isEmpty() || text.size() > 5 || !std::all_of(text.begin(), text.end(), isAsciiDigit))
        return std::nullopt;
    const uint value = text.toUInt();
    if (value == 0 || value > 65535)
        return std::nullopt;
    return static_cast<quint16>(value);
}

// A host name as the resolver takes it: labels of letters, digits, hyphens (and the
// underscores that some names carry), none starting or ending with a hyphen. An international
// name is checked in its ASCII form; one trailing dot is allowed.
ServerProblem checkHostName(const QString& host) {
    const bool ascii =
        std::all_of(host.begin(), host.end(), [](QChar c) { return c.unicode() < 0x80; });
    QString name = ascii ? host : QString::fromLatin1(QUrl::toAce(host));
    if (name.isEmpty())
        return ServerProblem::BadName;
    if (name.endsWith(u'.'))
        name.chop(1);
    if (name.size() > ServerTable::NameMaxLength)
        return ServerProblem::NameTooLong;
    if (name.isEmpty())
        return ServerProblem::BadName;
    for (const QString& label : name.split(u'.')) {
        if (label.size() > ServerTable::LabelMaxLength)
            return ServerProblem::LabelTooLong;
        if (label.isEmpty() || label.startsWith(u'-') || label.endsWith(u'-') ||
            !std::all_of(label.begin(), label.end(), isLabelCharacter))
            return ServerProblem::BadName;
    }
    return ServerProblem::None;
}

// The host and the port's text of "HOST", "HOST:PORT", "[V6]" or "[V6]:PORT".
struct Parts {
    QString host;
    std::optional<QString> portText; // none: the default port
    bool bracketed = false;
};

ServerProblem split(const QString& text, Parts& parts) {
    parts.host = text.trimmed();
    if (parts.host.startsWith(u'[')) {
        const qsizetype close = parts.host.indexOf(u']');
        const QString rest = close < 0 ? QString() : parts.host.mid(close + 1);
        if (close < 0 || (!rest.isEmpty() && !rest.startsWith(u':')))
            return ServerProblem::BadIpv6;
        if (!rest.isEmpty())
            parts.portText = rest.mid(1);
        parts.host = parts.host.mid(1, close - 1);
        parts.bracketed = true;
    } else if (const qsizetype colon = parts.host.indexOf(u':'); colon >= 0) {
        if (parts.host.indexOf(u':', colon + 1) >= 0)
            return ServerProblem::BareIpv6;
        parts.portText = parts.host.mid(colon + 1);
        parts.host = parts.host.left(colon);
    }
    return parts.host.isEmpty() ? ServerProblem::Empty : ServerProblem::None;
}

ServerProblem checkHost(const Parts& parts) {
    if (!parts.bracketed)
        return checkHostName(parts.host);
    return looksLikeIpv6(parts.host) ? ServerProblem::None : ServerProblem::BadIpv6;
}

std::optional<ServerAddress> parse(const QString& text, ServerProblem& problem) {
    if (std::any_of(text.begin(), text.end(), isControl)) {
        problem = ServerProblem::ControlCharacter;
        return std::nullopt;
    }
    Parts parts;
    problem = split(text, parts);
    if (problem == ServerProblem::None)
        problem = checkHost(parts);
    if (problem != ServerProblem::None)
        return std::nullopt;
    const std::optional<quint16> port =
        parts.portText ? readPort(*parts.portText) : ServerTable::DaytimePort;
    if (!port) {
        problem = ServerProblem::BadPort;
        return std::nullopt;
    }
    return ServerAddress{parts.host, *port};
}
} // namespace

QList<ServerAddress> ServerTable::builtIn() {
    QList<ServerAddress> table;
    for (const char* host : BuiltInHosts)
        table.append({QString::fromLatin1(host), DaytimePort});
    return table;
}

std::optional<ServerAddress> ServerTable::parseServer(const QString& text, ServerProblem* problem) {
    ServerProblem found = ServerProblem::None;
    std::optional<ServerAddress> server = parse(text, found);
    if (problem)
        *problem = found;
    return server;
}

int ServerTable::entryForDraw(float r, int count) {
    const int entry = static_cast<int>(static_cast<double>(r) * count + 1.0);
    return std::clamp(entry, 1, count);
}

QString ServerTable::serverName(const ServerAddress& server) {
    if (server.port == DaytimePort)
        return server.host;
    const QString host = server.host.contains(u':') ? u'[' + server.host + u']' : server.host;
    return host + u':' + QString::number(server.port);
}

} // namespace quellmoor::sync

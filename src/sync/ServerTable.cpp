#include "ServerTable.h"

#include <algorithm>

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
} // namespace

QList<ServerAddress> ServerTable::builtIn() {
    QList<ServerAddress> table;
    for (const char* host : BuiltInHosts)
        table.append({QString::fromLatin1(host), DaytimePort});
    return table;
}

std::optional<ServerAddress> ServerTable::parseServer(const QString& text) {
    QString host = text.trimmed();
    QString portText;
    if (host.startsWith(u'[')) {
        const qsizetype close = host.indexOf(u']');
        if (close < 0)
            return std::nullopt;
        const QString rest = host.mid(close + 1);
        if (!rest.isEmpty() && !rest.startsWith(u':'))
            return std::nullopt;
        portText = rest.mid(1);
        host = host.mid(1, close - 1);
        if (!looksLikeIpv6(host))
            return std::nullopt;
        if (!rest.isEmpty() && portText.isEmpty())
            return std::nullopt;
    } else {
        const qsizetype colon = host.indexOf(u':');
        if (colon >= 0) {
            if (host.indexOf(u':', colon + 1) >= 0)
                return std::nullopt; // a bare IPv6 address needs brackets
            portText = host.mid(colon + 1);
            host = host.left(colon);
            if (portText.isEmpty())
                return std::nullopt;
        }
    }
    if (host.isEmpty() || host.contains(u' '))
        return std::nullopt;
    quint16 port = DaytimePort;
    if (!portText.isEmpty()) {
        bool ok = false;
        const uint value = portText.toUInt(&ok);
        if (!ok || value == 0 || value > 65535)
            return std::nullopt;
        port = static_cast<quint16>(value);
    }
    return ServerAddress{host, port};
}

int ServerTable::entryForDraw(float r, int count) {
    const int entry = static_cast<int>(static_cast<double>(r) * count + 1.0);
    return std::clamp(entry, 1, count);
}

#pragma once

#include <QList>
#include <QString>
#include <optional>

struct ServerAddress {
    QString host;
    quint16 port = 0;
    bool operator==(const ServerAddress&) const = default;
};

namespace ServerTable {
inline constexpr quint16 DaytimePort = 13;

// The built-in servers, in their fixed order (entry k is index k - 1).
QList<ServerAddress> builtIn();

// "HOST", "HOST:PORT", "[V6]" or "[V6]:PORT"; the port defaults to the Daytime port.
std::optional<ServerAddress> parseServer(const QString& text);

// Entry number 1..count for a draw r in [0, 1): the whole part of r * count + 1.
int entryForDraw(float r, int count);
} // namespace ServerTable

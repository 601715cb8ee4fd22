#pragma once

#include <QSet>
#include <QString>

namespace quellmoor::platform {

// The panels that show StatusNotifierItems, followed by their names on the session bus. A
// watcher may outlive its panel (one desktop keeps it in a service of its own) and then goes on
// saying that a host is registered, with no word that it has gone: only the host's name leaving
// the bus tells. Some watchers are their own panel and no host name is ever seen; their word
// then decides alone. So the hosts are gone only once a watcher's host was seen and none is
// left.
class StatusNotifierHosts {
public:
    static bool isHostName(const QString& busName);

    // A name on the bus appeared (it has an owner) or left (it has none).
    void nameOwnerChanged(const QString& busName, bool hasOwner);
    // Another watcher took over (or none is left): what was seen of the hosts before is moot,
    // apart from the names still on the bus.
    void watcherChanged();

    bool allGone() const { return seen_ && names_.isEmpty(); }

private:
    QSet<QString> names_;
    bool seen_ = false;
};

} // namespace quellmoor::platform

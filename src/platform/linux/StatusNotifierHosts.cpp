/*
 * Keeps the set of host names now on the bus and whether one was seen, which together decide
 * allGone().
 */
#include "StatusNotifierHosts.h"

namespace quellmoor::platform {

bool StatusNotifierHosts::isHostName(const QString& busName) {
    static const QString prefix = QStringLiteral("org.kde.StatusNotifierHost-");
    return busName.startsWith(prefix) && busName.size() > prefix.size();
}

void StatusNotifierHosts::nameOwnerChanged(const QString& busName, bool hasOwner) {
    if (!isHostName(busName))
        return;
    if (hasOwner) {
        names_.insert(busName);
        seen_ = true;
    } else {
        // seen_ stays set, so that losing the last name makes allGone() true.
        names_.remove(busName);
    }
}

void StatusNotifierHosts::watcherChanged() {
    seen_ = !names_.isEmpty();
}

} // namespace quellmoor::platform

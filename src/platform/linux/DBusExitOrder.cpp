#include "DBusExitOrder.h"

#include <QMetaType>

namespace quellmoor::platform {

namespace {
// Any type of our own will do: registering it is what makes the registry.
struct RegistryAnchor {};
} // namespace

void buildMetaTypeRegistryBeforeDBus() {
    qRegisterMetaType<RegistryAnchor>();
}

} // namespace quellmoor::platform

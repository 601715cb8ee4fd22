#include "DBusExitOrder.h"

#include <QDBusObjectPath>
#include <QMetaType>

void buildMetaTypeRegistryBeforeDBus() {
    qRegisterMetaType<QDBusObjectPath>();
}

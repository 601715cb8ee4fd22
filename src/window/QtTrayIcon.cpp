#include "QtTrayIcon.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>

namespace {
const QString StatusNotifierWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");

bool statusNotifierWatcherRegistered() {
    const QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    return bus && bus->isServiceRegistered(StatusNotifierWatcher);
}
} // namespace

QtTrayIcon::QtTrayIcon(QMenu* trayMenu, QObject* parent)
    : TrayIcon(parent), statusNotifierWatcher_(StatusNotifierWatcher, QDBusConnection::sessionBus(),
                                               QDBusServiceWatcher::WatchForOwnerChange),
      // Qt picks the kind of icon once, when the first one is made: a StatusNotifierItem if a
      // watcher is on the bus then.
      statusNotifierItem_(statusNotifierWatcherRegistered()), available_(isSystemTrayAvailable()) {
    icon_.setContextMenu(trayMenu);
    // Queued: on an X11 system tray the activation comes from within the mouse event of the
    // embedded icon, which removing the icon (a restore, or Close in the menu) deletes.
    connect(
        &icon_, &QSystemTrayIcon::activated, this,
        [this](QSystemTrayIcon::ActivationReason reason) { emit activated(activationFor(reason)); },
        Qt::QueuedConnection);
    // A panel drawing StatusNotifierItems registers this name when it starts and loses it when
    // it quits.
    connect(&statusNotifierWatcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            &QtTrayIcon::recheckAvailability);
    // An X11 system tray comes and goes with the owner of its selection; the xcb platform
    // reports that under this name.
    // Its class is a QObject with no public header, so it is reached as a plain QObject.
    auto* nativeInterface = reinterpret_cast<QObject*>(QGuiApplication::platformNativeInterface());
    if (QGuiApplication::platformName() == QLatin1StringView("xcb") && nativeInterface &&
        nativeInterface->inherits("QPlatformNativeInterface")) {
        connect(nativeInterface, SIGNAL(systemTrayWindowChanged(QScreen*)), this,
                SLOT(systemTrayWindowChanged(QScreen*)));
    }
}

// A StatusNotifierItem is shown only by a panel that registered the watcher; Qt would also
// count an X11 system tray, which such an item never moves to.
bool QtTrayIcon::isSystemTrayAvailable() const {
    if (statusNotifierItem_)
        return statusNotifierWatcherRegistered();
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void QtTrayIcon::add(const NotifyIconData& data) {
    icon_.setIcon(data.hIcon.value<QIcon>());
    icon_.setToolTip(data.szTip);
    icon_.show();
}

void QtTrayIcon::remove() {
    icon_.hide();
}

TrayIcon::Activation QtTrayIcon::activationFor(QSystemTrayIcon::ActivationReason reason) {
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        return Activation::Primary;
    case QSystemTrayIcon::Context:
        return Activation::MenuRequested;
    case QSystemTrayIcon::DoubleClick:
        return Activation::DoubleClick;
    case QSystemTrayIcon::MiddleClick:
        return Activation::MiddleClick;
    case QSystemTrayIcon::Unknown:
        break;
    }
    return Activation::Other;
}

void QtTrayIcon::systemTrayWindowChanged(QScreen*) {
    recheckAvailability();
}

void QtTrayIcon::recheckAvailability() {
    const bool available = isSystemTrayAvailable();
    if (available == available_)
        return;
    available_ = available;
    emit availabilityChanged(available);
}

#include "QtTrayIcon.h"

#include "base/QtTextBridge.h"
#include "platform/linux/X11SystemTray.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QIcon>
#include <QMenu>
#include <QStyleHints>
#include <QWidget>

namespace quellmoor::window {

namespace {
const QString StatusNotifierWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString StatusNotifierWatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString Bus = QStringLiteral("org.freedesktop.DBus");
const QString BusPath = QStringLiteral("/org/freedesktop/DBus");

// The question Qt asks before it makes StatusNotifierItems: a watcher on the session bus, and a
// panel registered with it as the host that shows the items.
bool statusNotifierHostRegistered() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QDBusConnectionInterface* names = bus.interface();
    if (!names || !names->isServiceRegistered(StatusNotifierWatcher))
        return false;
    QDBusInterface watcher(StatusNotifierWatcher, StatusNotifierWatcherPath, StatusNotifierWatcher,
                           bus);
    return watcher.property("IsStatusNotifierHostRegistered").toBool();
}

bool onX11() {
    return QGuiApplication::platformName() == QLatin1StringView("xcb");
}

bool x11SystemTrayRunning() {
    if (!onX11())
        return false;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 && platform::x11SystemTrayRunning(x11->connection());
}

// Qt's X11 tray icon is a top-level widget of a class without a public header, which the tray
// takes into its own window.
QWidget* x11IconWidget() {
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget* widget : widgets) {
        if (widget->inherits("QSystemTrayIconSys"))
            return widget;
    }
    return nullptr;
}
} // namespace

QtTrayIcon::QtTrayIcon(QMenu* trayMenu, QObject* parent)
    : QObject(parent), trayMenu_(trayMenu),
      statusNotifierWatcher_(StatusNotifierWatcher, QDBusConnection::sessionBus(),
                             QDBusServiceWatcher::WatchForOwnerChange) {
    // A panel drawing StatusNotifierItems, or a service beside it, registers this name when it
    // starts and loses it when it quits.
    connect(&statusNotifierWatcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            &QtTrayIcon::statusNotifierWatcherChanged);
    watchStatusNotifierHosts();
    available_ = isSystemTrayAvailable();
    // An X11 system tray comes and goes with the owner of its selection; the xcb platform
    // reports that under this name once Qt's tray icon has looked for the tray.
    // Its class is a QObject with no public header, so it is reached as a plain QObject.
    auto* nativeInterface = reinterpret_cast<QObject*>(QGuiApplication::platformNativeInterface());
    if (onX11() && nativeInterface && nativeInterface->inherits("QPlatformNativeInterface")) {
        connect(nativeInterface, SIGNAL(systemTrayWindowChanged(QScreen*)), this,
                SLOT(systemTrayWindowChanged(QScreen*)));
    }
    pendingHide_.setSingleShot(true);
    connect(&pendingHide_, &QTimer::timeout, this, &QtTrayIcon::hideIcon);
}

QtTrayIcon::~QtTrayIcon() = default;

// A StatusNotifierItem is shown only by a panel registered with the watcher, and an X11 tray
// icon only by an X11 system tray: neither moves to the other kind of notification area.
bool QtTrayIcon::isSystemTrayAvailable() const {
    switch (kind_) {
    case Kind::StatusNotifierItem:
        return statusNotifierHostShowing();
    case Kind::X11SystemTray:
        return x11SystemTrayRunning();
    case Kind::NotYetMade:
        break;
    }
    // The kind that Qt will take for the icon.
    if (statusNotifierHostRegistered())
        return statusNotifierHostShowing();
    return x11SystemTrayRunning();
}

bool QtTrayIcon::isIconSeen() const {
    if (!isShown())
        return false;
    switch (kind_) {
    case Kind::StatusNotifierItem:
        return statusNotifierHostShowing();
    case Kind::X11SystemTray:
        return x11IconShown();
    case Kind::NotYetMade:
        break;
    }
    return false;
}

// A host's panel that has quit leaves the watcher saying that a host is registered.
bool QtTrayIcon::statusNotifierHostShowing() const {
    return statusNotifierHostRegistered() && !statusNotifierHosts_.allGone();
}

bool QtTrayIcon::x11IconShown() const {
    const QWidget* icon = x11IconWidget();
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return icon && x11 && platform::x11WindowShown(x11->connection(), std::uint32_t(icon->winId()));
}

// The hosts' names are followed from before they are first listed, so that none is missed.
void QtTrayIcon::watchStatusNotifierHosts() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    bus.connect(Bus, BusPath, Bus, QStringLiteral("NameOwnerChanged"), this,
                SLOT(busNameOwnerChanged(QString, QString, QString)));
    for (const QString& signal : {QStringLiteral("StatusNotifierHostRegistered"),
                                  QStringLiteral("StatusNotifierHostUnregistered")}) {
        bus.connect(StatusNotifierWatcher, StatusNotifierWatcherPath, StatusNotifierWatcher, signal,
                    this, SLOT(recheckAvailability()));
    }
    if (const QDBusConnectionInterface* names = bus.interface()) {
        const QStringList registered = names->registeredServiceNames();
        for (const QString& name : registered)
            statusNotifierHosts_.nameOwnerChanged(name, true);
    }
}

void QtTrayIcon::busNameOwnerChanged(const QString& name, const QString&, const QString& newOwner) {
    if (!platform::StatusNotifierHosts::isHostName(name))
        return;
    statusNotifierHosts_.nameOwnerChanged(name, !newOwner.isEmpty());
    recheckAvailability();
}

void QtTrayIcon::statusNotifierWatcherChanged() {
    statusNotifierHosts_.watcherChanged();
    recheckAvailability();
}

void QtTrayIcon::add(const ui::NotifyIconData& data) {
    pendingHide_.stop();
    if (!icon_)
        makeIcon();
    const auto* picture = std::any_cast<QIcon>(&data.hIcon);
    icon_->setIcon(picture ? *picture : QIcon());
    icon_->setToolTip(base::fromUtf8(data.szTip));
    icon_->show();
    // The icon is added where a notification area was just seen. Should it have gone again
    // meanwhile, its going is still to be reported, so that the hidden window comes back.
    available_ = true;
}

// A left press on the icon may be the first of a double click. Its second press must find the
// icon, which ignores it, and not the bare desktop behind a tray that has shrunk: a press there
// takes the focus away from the window that the first press brought back.
void QtTrayIcon::remove() {
    const int doubleClick = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    if (isShown() && sinceLeftPress_.isValid() && sinceLeftPress_.elapsed() < doubleClick) {
        pendingHide_.start(int(doubleClick - sinceLeftPress_.elapsed()));
        return;
    }
    hideIcon();
}

void QtTrayIcon::hideIcon() {
    pendingHide_.stop();
    if (icon_)
        icon_->hide();
}

void QtTrayIcon::makeIcon() {
    kind_ = statusNotifierHostRegistered() ? Kind::StatusNotifierItem : Kind::X11SystemTray;
    icon_ = std::make_unique<QSystemTrayIcon>();
    icon_->setContextMenu(trayMenu_);
    // Queued: on an X11 system tray the activation comes from within the mouse event of the
    // embedded icon, which removing the icon (a restore, or Close in the menu) deletes.
    connect(icon_.get(), &QSystemTrayIcon::activated, this, &QtTrayIcon::reportActivation,
            Qt::QueuedConnection);
}

void QtTrayIcon::reportActivation(QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger)
        sinceLeftPress_.start();
    activated(activationFor(reason));
}

ui::TrayIcon::Activation QtTrayIcon::activationFor(QSystemTrayIcon::ActivationReason reason) {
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

// Another X11 tray is told even when one was there before: it may show the icon where the
// last one did not.
void QtTrayIcon::systemTrayWindowChanged(QScreen*) {
    available_ = isSystemTrayAvailable();
    availabilityChanged(available_);
}

void QtTrayIcon::recheckAvailability() {
    const bool available = isSystemTrayAvailable();
    if (available == available_)
        return;
    available_ = available;
    availabilityChanged(available);
}

} // namespace quellmoor::window

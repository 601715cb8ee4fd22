#pragma once

#include "view/TrayIcon.h"

#include <QDBusServiceWatcher>
#include <QSystemTrayIcon>

class QMenu;
class QScreen;

// The tray icon over QSystemTrayIcon. Qt shows it as a StatusNotifierItem when a watcher is on
// the session bus (the panel then draws the menu from what Qt exports over D-Bus) and otherwise
// embeds it into an X11 system tray (where Qt pops the menu up at the pointer on a right click).
// Both need the menu handed over as the context menu.
class QtTrayIcon : public TrayIcon {
    Q_OBJECT
public:
    explicit QtTrayIcon(QMenu* trayMenu, QObject* parent = nullptr);

    bool isSystemTrayAvailable() const override;
    void add(const NotifyIconData& data) override;
    void remove() override;

    // Qt reports the first press of a double click as Trigger and the second one as
    // DoubleClick.
    static Activation activationFor(QSystemTrayIcon::ActivationReason reason);

    QSystemTrayIcon& systemTrayIcon() { return icon_; }

private slots:
    void systemTrayWindowChanged(QScreen* screen);

private:
    void recheckAvailability();

    QSystemTrayIcon icon_;
    QDBusServiceWatcher statusNotifierWatcher_;
    bool statusNotifierItem_;
    bool available_;
};

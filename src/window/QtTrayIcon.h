#pragma once

#include "platform/linux/StatusNotifierHosts.h"
#include "ui/TrayIcon.h"

#include <QDBusServiceWatcher>
#include <QElapsedTimer>
#include <QSystemTrayIcon>
#include <QTimer>

#include <memory>

class QMenu;
class QScreen;

namespace quellmoor::window {

// The tray icon over QSystemTrayIcon. Qt shows it as a StatusNotifierItem when a panel's
// watcher is on the session bus (the panel then draws the menu from what Qt exports over D-Bus)
// and otherwise embeds it into an X11 system tray (where Qt pops the menu up at the pointer on
// a right click). Both need the menu handed over as the context menu.
//
// Qt settles which of the two its icons are once for the whole process, when its first tray
// icon is made or its availability first asked, and never looks again. So this class asks the
// session bus and the X server itself, and makes the QSystemTrayIcon only when the icon is
// first shown: by then a panel that started after the program is there and gets the icon.
class QtTrayIcon : public QObject, public ui::TrayIcon {
    Q_OBJECT
public:
    explicit QtTrayIcon(QMenu* trayMenu, QObject* parent = nullptr);
    ~QtTrayIcon() override;

    bool isSystemTrayAvailable() const override;
    void add(const ui::NotifyIconData& data) override;
    void remove() override;
    bool isIconSeen() const override;

    // Qt reports the first press of a double click as Trigger and the second one as
    // DoubleClick.
    static Activation activationFor(QSystemTrayIcon::ActivationReason reason);

    bool isShown() const { return icon_ && icon_->isVisible(); }
    // None until the icon is first shown.
    QSystemTrayIcon* systemTrayIcon() const { return icon_.get(); }

private slots:
    void systemTrayWindowChanged(QScreen* screen);
    void busNameOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);
    void statusNotifierWatcherChanged();
    void recheckAvailability();

private:
    enum class Kind { NotYetMade, StatusNotifierItem, X11SystemTray };

    void makeIcon();
    void reportActivation(QSystemTrayIcon::ActivationReason reason);
    void hideIcon();
    void watchStatusNotifierHosts();
    bool statusNotifierHostShowing() const;
    bool x11IconShown() const;

    QMenu* trayMenu_;
    std::unique_ptr<QSystemTrayIcon> icon_;
    Kind kind_ = Kind::NotYetMade;
    QDBusServiceWatcher statusNotifierWatcher_;
    platform::StatusNotifierHosts statusNotifierHosts_;
    bool available_ = false;
    QElapsedTimer sinceLeftPress_;
    QTimer pendingHide_;
};

} // namespace quellmoor::window

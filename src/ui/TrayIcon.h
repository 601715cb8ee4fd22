#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

namespace quellmoor::ui {

// What the notification area shows for the program: the window's picture and a tip. The
// picture is carried through unchanged from the window to the tray; only the tray
// implementation looks inside it.
struct NotifyIconData {
    QVariant hIcon;
    QString szTip;
};

// The program's icon in the notification area. The user's actions on it arrive as activations;
// the tray logic acts on the primary one and on a request for the menu, and ignores the rest.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    enum class Activation {
        // A left press on the icon, or a panel's activation of its item.
        Primary,
        // A right click: the tray menu is wanted.
        MenuRequested,
        // The second press of a double click; its first press came as Primary.
        DoubleClick,
        MiddleClick,
        Other,
    };
    Q_ENUM(Activation)

    // The longest tip the notification area is given.
    static constexpr int MaxTipLength = 63;

    using QObject::QObject;

    virtual bool isSystemTrayAvailable() const = 0;
    // Shows the icon, or gives the one already shown the new picture and tip: there is never
    // more than one.
    virtual void add(const NotifyIconData& data) = 0;
    // Removing an icon that is not shown does nothing.
    virtual void remove() = 0;
    // Whether the icon added is in view: a notification area can take an icon and not show
    // it, or its panel can have gone without a word.
    virtual bool isIconSeen() const = 0;

signals:
    void activated(TrayIcon::Activation activation);
    // A notification area appeared or went away, for instance when a panel quits or restarts.
    void availabilityChanged(bool available);
};

} // namespace quellmoor::ui

#pragma once

#include "base/Signal.h"

#include <any>
#include <string>
#include <string_view>

namespace quellmoor::ui {

// What the notification area shows for the program: the window's picture and a tip in UTF-8.
//
// The picture is carried through unchanged from the window to the tray, and only the tray
// implementation looks inside it, so the seam names no picture type. std::any holds whatever
// value the window's toolkit uses, copies it with the data, and hands it back only as the type
// it was made from: a tray that expects another kind gets nothing, never a misread picture.
struct NotifyIconData {
    std::any hIcon;
    std::string szTip;
};

// The program's icon in the notification area. The user's actions on it arrive as activations;
// the tray logic acts on the primary one and on a request for the menu, and ignores the rest.
class TrayIcon {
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

    // The longest tip the notification area is given.
    static constexpr int MaxTipLength = 63;

    TrayIcon() = default;
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;
    virtual ~TrayIcon() = default;

    virtual bool isSystemTrayAvailable() const = 0;
    // Shows the icon, or gives the one already shown the new picture and tip: there is never
    // more than one.
    virtual void add(const NotifyIconData& data) = 0;
    // Removing an icon that is not shown does nothing.
    virtual void remove() = 0;
    // Whether the icon added is in view: a notification area can take an icon and not show
    // it, or its panel can have gone without a word.
    virtual bool isIconSeen() const = 0;

    base::Signal<Activation> activated;
    // A notification area appeared or went away, for instance when a panel quits or restarts.
    base::Signal<bool> availabilityChanged;
};

// The activation's name as written in its declaration, for test reports and debugging.
constexpr std::string_view activationName(TrayIcon::Activation activation) {
    switch (activation) {
    case TrayIcon::Activation::Primary:
        return "Primary";
    case TrayIcon::Activation::MenuRequested:
        return "MenuRequested";
    case TrayIcon::Activation::DoubleClick:
        return "DoubleClick";
    case TrayIcon::Activation::MiddleClick:
        return "MiddleClick";
    case TrayIcon::Activation::Other:
        return "Other";
    }
    return "?";
}

} // namespace quellmoor::ui

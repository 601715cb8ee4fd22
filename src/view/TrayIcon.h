#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

// What the notification area shows for the program: the window's picture and a tip. The
// picture is carried through unchanged from the window to the tray; only the tray
// implementation looks inside it.
struct NotifyIconData {
    QVariant hIcon;
    QString szTip;
};

// The program's icon in the notification area. The user's actions on it arrive as mouse
// message numbers, the only ones the tray logic acts on being a left press and a right
// release; every other action is reported with a number of its own and ignored there.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    static constexpr int LeftButtonDown = 513;
    static constexpr int LeftButtonDoubleClick = 515;
    static constexpr int RightButtonUp = 517;
    static constexpr int MiddleButtonDown = 519;
    // The longest tip the notification area is given.
    static constexpr int MaxTipLength = 63;

    using QObject::QObject;

    virtual bool isSystemTrayAvailable() const = 0;
    // Shows the icon, or gives the one already shown the new picture and tip: there is never
    // more than one.
    virtual void add(const NotifyIconData& data) = 0;
    // Removing an icon that is not shown does nothing.
    virtual void remove() = 0;

signals:
    void mouseMessage(int message);
    // A notification area appeared or went away, for instance when a panel quits or restarts.
    void availabilityChanged(bool available);
};

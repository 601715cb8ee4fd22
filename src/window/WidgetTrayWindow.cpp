#include "WidgetTrayWindow.h"

#include "FrmMain.h"

#include "base/QtTextBridge.h"

#include <QCursor>
#include <QEventLoop>
#include <QIcon>
#include <QMenu>
#include <QTimer>

namespace quellmoor::window {

std::string WidgetTrayWindow::caption() const {
    return base::toUtf8(window_.windowTitle());
}

std::any WidgetTrayWindow::icon() const {
    return window_.windowIcon();
}

// A window brought back is the one the user means to use: in front, and with the focus. Mapping
// it again alone leaves the focus wherever the click on the icon left it, which after a double
// click is nowhere.
void WidgetTrayWindow::show() {
    window_.show();
    window_.raise();
    window_.activateWindow();
}

void WidgetTrayWindow::hide() {
    // On X11 taking a minimised window back to the normal state maps it again, even right
    // after it was hidden. So a minimised window is put back to normal first and hidden
    // second; the normal state the caller sets afterwards then changes nothing.
    if (window_.isMinimized())
        window_.setWindowState(window_.windowState() & ~Qt::WindowMinimized);
    window_.hide();
}

ui::TrayWindow::State WidgetTrayWindow::windowState() const {
    return window_.isMinimized() ? State::Minimised : State::Normal;
}

void WidgetTrayWindow::setWindowState(State state) {
    const Qt::WindowStates others = window_.windowState() & ~Qt::WindowMinimized;
    window_.setWindowState(state == State::Minimised ? others | Qt::WindowMinimized : others);
}

void WidgetTrayWindow::setClockTimerEnabled(bool enabled) {
    if (enabled)
        window_.tmrTime()->start();
    else
        window_.tmrTime()->stop();
}

// On an X11 system tray Qt has already popped the menu up for the right click that is being
// reported; elsewhere (a panel asking the program to show its own menu) it is popped up here.
// Either way the call stays until the menu closes. The picked item's handler runs in the same
// event that closes the menu, before this loop ends, so it runs inside the tray action.
void WidgetTrayWindow::popUpTrayMenu() {
    QMenu* menu = window_.mnuPopup();
    if (!menu->isVisible())
        menu->popup(QCursor::pos());
    if (!menu->isVisible())
        return;
    QEventLoop open;
    QObject::connect(menu, &QMenu::aboutToHide, &open, &QEventLoop::quit);
    open.exec();
}

} // namespace quellmoor::window

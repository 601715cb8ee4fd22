// The window module: its one entry, the only symbol it exports.

#include "WindowPart.h"
#include "MainWindowApp.h"

#include "platform/linux/DBusExitOrder.h"
#include "window/ClockIcon.h"
#include "window/UnsharedBackingImages.h"

#include <QApplication>

extern "C" int quellmoor_run_window(int argc, char** argv,
                                    const quellmoor::app::CommandLine* options) {
    // Before Qt starts and connects to any bus: the program itself has no Qt to do it first.
    quellmoor::platform::buildMetaTypeRegistryBeforeDBus();
    quellmoor::window::UnsharedBackingImages unsharedImages;
    QApplication app(argc, argv);
    unsharedImages.end();
    QApplication::setWindowIcon(quellmoor::window::clockIcon());
    // Lets the desktop match the window to its launcher and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(QUELLMOOR_APP_ID));
    quellmoor::app::MainWindowApp window(*options);
    return window.run();
}

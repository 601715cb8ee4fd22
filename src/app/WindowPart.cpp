// The window module: its one entry, the only symbol it exports.

#include "WindowPart.h"
#include "AppTexts.h"
#include "MainWindowApp.h"

#include "platform/linux/DBusExitOrder.h"
#include "window/ClockIcon.h"
#include "window/UnsharedBackingImages.h"

#include <QApplication>

extern "C" int quellmoor_run_window(int argc, char** argv,
                                    const quellmoor::app::CommandLine* options) {
    // Before Qt starts and connects to any bus: the program itself has no Qt to do it first.
    quellmoor::platform::buildMetaTypeRegistryBeforeDBus();
    // Named as the program, however it was started; Qt gives the names to the desktop.
    QCoreApplication::setApplicationName(
        QString::fromUtf8(quellmoor::app::ApplicationTexts::ExecutableName.data(),
                          qsizetype(quellmoor::app::ApplicationTexts::ExecutableName.size())));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUELLMOOR_VERSION));
    quellmoor::window::UnsharedBackingImages unsharedImages;
    QApplication app(argc, argv);
    unsharedImages.end();
    QApplication::setWindowIcon(quellmoor::window::clockIcon());
    // Lets the desktop match the window to its launcher and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(QUELLMOOR_APP_ID));
    quellmoor::app::MainWindowApp window(*options);
    return window.run();
}

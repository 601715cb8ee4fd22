#include "MainWindowApp.h"

#include "window/ClockIcon.h"

#include <QApplication>

namespace quellmoor::app {

int runWindow(int argc, char** argv, const CommandLine& options) {
    QApplication app(argc, argv);
    QApplication::setWindowIcon(window::clockIcon());
    // Lets the desktop match the window to its launcher and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.quellmoor.Quellmoor"));
    MainWindowApp window(options);
    return window.run();
}

} // namespace quellmoor::app

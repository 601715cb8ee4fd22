// The smallest Qt Widgets program that shows a window: the reference for start-up time,
// memory and idle cost.

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.resize(320, 200);
    window.show();
    return QApplication::exec();
}

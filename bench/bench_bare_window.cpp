// The smallest Qt Widgets program that shows a window with text in it: the reference for
// start-up time, memory and idle cost. The label matters: a window that draws no text never
// starts fontconfig, which is a third of what any window with words in it spends at start-up.

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    QVBoxLayout layout(&window);
    QLabel label(QStringLiteral("Query Complete with 0 seconds time difference"));
    layout.addWidget(&label);
    window.resize(320, 200);
    window.show();
    return QApplication::exec();
}

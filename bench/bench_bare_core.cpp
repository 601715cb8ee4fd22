// The least a program built on Qt Core can spend as a whole process: a QCoreApplication that
// starts and ends. It links Qt Core and nothing else of Qt, as the command-line sync does: a
// bound that linked Qt Network as well would pay for relocating it and overstate what is left.

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return 0;
}

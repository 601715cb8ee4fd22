// Writes the program's clock icon as a PNG of the given size, for the desktop icon theme.

#include "window/ClockIcon.h"

#include <QImage>
#include <QString>
#include <cstdio>

using namespace quellmoor::window;

namespace {
constexpr int LargestSize = 1024;

int usage() {
    std::fprintf(stderr, "usage: quellmoor-render-icon SIZE OUTPUT.png\n");
    return 2;
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 3)
        return usage();
    bool isNumber = false;
    const int size = QString::fromLocal8Bit(argv[1]).toInt(&isNumber);
    if (!isNumber || size < 1 || size > LargestSize)
        return usage();
    const QString output = QString::fromLocal8Bit(argv[2]);
    if (!renderClockIcon(size).save(output, "PNG")) {
        std::fprintf(stderr, "quellmoor-render-icon: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}

#pragma once

#include <QByteArray>

namespace quellmoor::app {

// The program's private shared modules (the window, the clock setter) are installed beside
// its own libraries, lib/quellmoor/ next to bin/, and opened by their full path. Left to the
// run path, the search would start from whatever calls dlopen(): under AddressSanitizer that
// is the sanitizer's own library, which has no run path, and LD_LIBRARY_PATH would come first.
QByteArray privateModulePath(const char* fileName);

} // namespace quellmoor::app

#include "SystemError.h"

#include <QString>

#include <cstring>

namespace quellmoor::platform {

// strerror answers in the locale's character set; read as Qt reads the local 8-bit text, a
// byte that is no UTF-8 becomes U+FFFD, so that the words are always valid UTF-8.
std::string systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error)).toStdString();
}

} // namespace quellmoor::platform

#include "ConsoleOutput.h"

#include "AppTexts.h"

#include "base/QtTextBridge.h"

#include <QTextStream>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace quellmoor::app {

platform::MaybeError ConsoleOutput::write(const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    errno = 0;
    const size_t written = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    // A full device or a closed pipe often shows only when the buffer is flushed.
    if (std::fflush(stdout) == 0 && written == size_t(bytes.size()))
        return std::nullopt;
    const int error = errno;
    std::clearerr(stdout);
    return QString::fromLocal8Bit(std::strerror(error != 0 ? error : EIO)).toStdString();
}

bool ConsoleOutput::writeOrReport(const QString& text) {
    const platform::MaybeError error = write(text);
    if (!error)
        return true;
    QTextStream(stderr)
        << QString(CommandLineTexts::OutputFailed).arg(base::fromUtf8(*error), text.trimmed())
        << Qt::endl;
    return false;
}

} // namespace quellmoor::app

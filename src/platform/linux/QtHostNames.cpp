/*
 * Converts a UTF-8 host name to its ASCII form with QUrl::toAce, giving nullopt when that yields
 * nothing.
 */
#include "QtHostNames.h"

#include <QString>
#include <QUrl>

namespace quellmoor::platform {

std::optional<std::string> QtHostNames::toAscii(std::string_view name) const {
    const QByteArray ascii = QUrl::toAce(QString::fromUtf8(name.data(), qsizetype(name.size())));
    if (ascii.isEmpty())
        return std::nullopt;
    return ascii.toStdString();
}

} // namespace quellmoor::platform
